// Files for the tests: whole files read and written as bytes, and the files of
// the source tree, which CTest names in VORPEX_SOURCE_DIR.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace test_support {

// Creates or cuts the file and writes the bytes.
inline void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every byte of the file, read to its end (a pipe or a device too); empty when it
// cannot be opened.
inline std::string read_file(const std::filesystem::path& path)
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

// A path in the source tree. A test that needs one cannot go on without it: run
// by hand, the test program is told where the tree is, or fails here.
inline std::filesystem::path source_path(const std::filesystem::path& relative)
{
    const char* source = std::getenv("VORPEX_SOURCE_DIR");
    if (source == nullptr || *source == '\0') {
        throw std::runtime_error("VORPEX_SOURCE_DIR is not set: run the tests through ctest, or set it to the "
                                 "source tree, whose data/SCORES.DAT is the shipped top-ten table");
    }
    return std::filesystem::path(source) / relative;
}

// The top-ten table that comes with the game, data/SCORES.DAT of the source tree.
inline std::string shipped_table()
{
    const std::filesystem::path path = source_path("data/SCORES.DAT");
    std::string bytes = read_file(path);
    if (bytes.empty()) {
        throw std::runtime_error("the shipped top-ten table " + path.string() + " is missing or empty");
    }
    return bytes;
}

}  // namespace test_support
