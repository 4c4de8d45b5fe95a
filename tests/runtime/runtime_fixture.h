// The runtime as a test finds it: a fresh headless session, files in its program
// folder, and the pending error taken through the session's report boxes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/steps.h"
#include "tests/support/errors.h"
#include "tests/support/files.h"
#include "tests/support/program_folder.h"

namespace runtime_test {

using platform::Text;
using platform::headless::Key;
using platform::headless::Options;
using platform::headless::Session;

using test_support::create_own_executable;
using test_support::own_executable;
using test_support::read_file;
using test_support::take_error;
using test_support::write_file;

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
