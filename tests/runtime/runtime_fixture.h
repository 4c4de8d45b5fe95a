// The runtime as a test finds it: a fresh headless session, files in its program
// folder, and the pending error taken through the session's report boxes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdio>
#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/steps.h"

namespace runtime_test {

using platform::Text;
using platform::headless::Key;
using platform::headless::Options;
using platform::headless::Session;

// The number of the error that waits for its report (0 when none), answered Yes.
inline int take_error(Session& session)
{
    const std::size_t before = session.reports().size();
    platform::check_events(0);
    return session.reports().size() == before ? 0 : session.reports().back().number;
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_bytes(const std::filesystem::path& path)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            bytes.append(buffer, count);
        }
        std::fclose(file);
    }
    return bytes;
}

// Bytes as the hexadecimal pairs that a failing case prints.
inline std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (!text.empty()) {
            text += ' ';
        }
        text += digits[value >> 4];
        text += digits[value & 15];
    }
    return text;
}

}  // namespace runtime_test
