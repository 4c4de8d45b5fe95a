// What the game finds beside it in its program folder: its own executable, which
// the restart starts by name, and the top-ten table that comes with it.
#pragma once

#include <filesystem>

#include "tests/support/files.h"

namespace test_support {

// The file name by which the game starts itself afresh: the build's name for the
// game's executable, which the build gives the game as well.
inline constexpr const char* own_executable = VORPEX_OWN_EXECUTABLE;

// An empty file of that name, so that a restart succeeds.
inline void create_own_executable(const std::filesystem::path& folder)
{
    write_file(folder / own_executable, "");
}

// The shipped SCORES.DAT.
inline void copy_shipped_table(const std::filesystem::path& folder)
{
    write_file(folder / "SCORES.DAT", shipped_table());
}

}  // namespace test_support
