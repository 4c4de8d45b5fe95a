// The program folder of a death test, which outlives the process that ends in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/headless/headless.h"

namespace runtime_test {

// A death test runs its test again in a process of its own, which ends without
// removing what it made: its session takes the program folder that this process
// made for it, and that this process removes.
class DeathTestFolder {
public:
    DeathTestFolder()
    {
        if (const char* handed = std::getenv(variable)) {
            path_ = handed;
            return;
        }
        char folder_template[] = "/tmp/vorpex-death-test-XXXXXX";
        if (mkdtemp(folder_template) != nullptr) {
            path_ = folder_template;
            owned_ = true;
            setenv(variable, folder_template, 1);
        }
    }
    ~DeathTestFolder()
    {
        if (owned_) {
            unsetenv(variable);
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    DeathTestFolder(const DeathTestFolder&) = delete;
    DeathTestFolder& operator=(const DeathTestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    platform::headless::Options options() const
    {
        platform::headless::Options given;
        given.program_folder = path_;
        return given;
    }

private:
    static constexpr const char* variable = "VORPEX_DEATH_TEST_FOLDER";
    std::filesystem::path path_;
    bool owned_ = false;
};

}  // namespace runtime_test
