// What the tests of the screens share: files of the program's folder, the
// top-ten table's bytes, and the text of the screens (beside tests/support/).
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "tests/support/file_system.h"
#include "tests/support/files.h"
#include "tests/support/program_folder.h"
#include "tests/support/screen.h"

namespace screens_test {

namespace fs = std::filesystem;
using platform::Text;
namespace headless = platform::headless;

using test_support::copy_shipped_table;
using test_support::create_own_executable;
using test_support::FileSizeLimit;
using test_support::folder_names;
using test_support::read_file;
using test_support::screen_pixels;
using test_support::set_immutable_flag;
using test_support::shipped_table;
using test_support::trimmed_row;
using test_support::write_file;

// The table as the game writes it: a name line and a score line of the
// number's text and a blank for each entry, every line ended by CR LF.
struct Entry {
    std::string name;
    std::string score_text;  // " 57", "-3", " 1.234568E+07"
};

inline std::string table_bytes(const std::vector<Entry>& entries)
{
    std::string bytes;
    for (const Entry& entry : entries) {
        bytes += entry.name + "\r\n" + entry.score_text + " \r\n";
    }
    return bytes;
}

// Ten entries NAME1 .. NAME10 with the given whole scores.
inline std::vector<Entry> numbered_entries(const std::vector<int>& scores)
{
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        const int score = scores[i];
        entries.push_back(
            {"NAME" + std::to_string(i + 1), score < 0 ? std::to_string(score) : " " + std::to_string(score)});
    }
    return entries;
}

// The first line of the name's prompt, up to the place offered. Made in a
// function's return: clang 14 crashes on a converted literal handed to a
// constructor by name in the initialiser of a variable
// (`const std::string offer = Text("…"_cp437) + " ";`).
inline std::string congratulation()
{
    using namespace platform::literals;
    return Text("ONNITTELUNI!PÄÄSIT SIJALLE "_cp437);
}

inline std::string padded(std::string text)
{
    text.resize(40, ' ');
    return text;
}

// Write protection for as long as the object lives, or until release(): the
// immutable flag where the file system and the process may set it, else (for a
// player who is not root, whom they bind) the permission bits, which are put
// back as they were. held() is false when neither takes effect.
class WriteProtection {
public:
    explicit WriteProtection(fs::path path) : path_(std::move(path))
    {
        if (set_immutable_flag(path_, true)) {
            way_ = Way::immutable_flag;
            return;
        }
        struct stat status{};
        if (getuid() != 0 && stat(path_.c_str(), &status) == 0) {
            mode_before_ = status.st_mode & 07777;
            const mode_t without_writes = mode_before_ & ~mode_t{0222};
            if (chmod(path_.c_str(), without_writes) == 0) {
                way_ = Way::permission_bits;
            }
        }
    }
    ~WriteProtection() { release(); }
    // Takes the protection off before the end of the test.
    void release()
    {
        if (way_ == Way::immutable_flag) {
            set_immutable_flag(path_, false);
        } else if (way_ == Way::permission_bits) {
            chmod(path_.c_str(), mode_before_);
        }
        way_ = Way::none;
    }
    WriteProtection(const WriteProtection&) = delete;
    WriteProtection& operator=(const WriteProtection&) = delete;
    bool held() const { return way_ != Way::none; }

private:
    enum class Way { none, immutable_flag, permission_bits };
    fs::path path_;
    Way way_ = Way::none;
    mode_t mode_before_ = 0;
};

inline fs::perms permissions_of(const fs::path& path)
{
    return fs::status(path).permissions();
}

inline std::vector<int> report_numbers(const headless::Session& session)
{
    std::vector<int> numbers;
    for (const auto& report : session.reports()) {
        numbers.push_back(report.number);
    }
    return numbers;
}

}  // namespace screens_test
