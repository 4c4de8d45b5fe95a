// How a file opened for output is rewritten: beside it, by a new file put in its
// place at the close, only where that file can take everything the old one had
// (owner, group, mode, ACL, its one name, its mount, a folder that lets the name
// be replaced); in place everywhere else, the output held until the close and
// written there at once, so that nothing before the close touches the old file.
#include "tests/runtime/runtime_fixture.h"
#include "tests/runtime/writers.h"
#include "tests/support/file_system.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <thread>

namespace {

using namespace runtime_test;
using platform::FileMode;
using test_support::FileSizeLimit;
using test_support::folder_names;
using test_support::inode_of;
using test_support::run_with_own_mounts;
using test_support::set_file_flag;
namespace fs = std::filesystem;

// The file's access ACL as text, the entries that its mode bits stand for
// included; "" where the file system has no ACLs.
std::string access_acl(const fs::path& path)
{
    acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (acl == nullptr) {
        return "";
    }
    char* text = acl_to_any_text(acl, nullptr, ',', 0);
    std::string kept = text != nullptr ? text : "";
    acl_free(text);
    acl_free(acl);
    return kept;
}

bool set_acl(const fs::path& path, acl_type_t type, const char* text)
{
    acl_t acl = acl_from_text(text);
    const bool set = acl != nullptr && acl_set_file(path.c_str(), type, acl) == 0;
    acl_free(acl);
    return set;
}

// The names of the file's extended attributes, sorted.
std::set<std::string> attribute_names(const fs::path& path)
{
    char names[1024] = {};
    const ssize_t length = listxattr(path.c_str(), names, sizeof names);
    std::set<std::string> kept;
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        kept.insert(names + at);
    }
    return kept;
}

// Everything a file has that a rewrite must not lose, but its contents.
struct Kept {
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    std::string acl;
    std::set<std::string> attributes;
    bool operator==(const Kept&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Kept& kept)
{
    out << std::oct << kept.mode << std::dec << " " << kept.owner << ":" << kept.group << " [" << kept.acl << "]";
    for (const std::string& name : kept.attributes) {
        out << " " << name;
    }
    return out;
}

Kept kept_of(const fs::path& path)
{
    struct stat status{};
    stat(path.c_str(), &status);
    return {status.st_mode & 07777, status.st_uid, status.st_gid, access_acl(path), attribute_names(path)};
}

// How the rewrite went: another file put under the table's name, or the table
// itself written over.
enum class Way { beside, in_place };

class Rewrites : public ::testing::Test {
protected:
    Session session;
    fs::path folder = session.program_folder();
    fs::path table = folder / "SCORES.DAT";
};

// What a rewrite beside could not hand on sends it in place; what it can hand on
// (another group, an ACL) it does. Each case rewrites a table laid out one way,
// and the table keeps its mode, owner, group, ACL and attributes either way.
TEST_F(Rewrites, TheTableKeepsWhatItHadAndIsReplacedOnlyWhereTheNewFileCanTakeItAll)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "root lays out the tables";
    }
    const group* games = getgrnam("games");
    ASSERT_NE(games, nullptr);
    const gid_t games_group = games->gr_gid;
    const struct {
        const char* label;
        std::function<bool(const fs::path& folder, const fs::path& table)> lay_out;  // false: not on this system
        Way way;
        std::vector<std::string> beside;  // what else stands in the folder
    } cases[] = {
        {"a plain table", [](const fs::path&, const fs::path&) { return true; }, Way::beside, {}},
        {"the owner's table in another group",
         [&](const fs::path&, const fs::path& path) { return chown(path.c_str(), 0, games_group) == 0; },
         Way::beside,
         {}},
        {"an ACL that denies one user and lets a group write",
         [](const fs::path&, const fs::path& path) {
             return set_acl(path, ACL_TYPE_ACCESS, "u::rw-,u:nobody:---,g::r--,g:games:rw-,m::rw-,o::r--");
         },
         Way::beside,
         {}},
        {"a folder whose default ACL a new file would take",
         [](const fs::path& in, const fs::path&) {
             return set_acl(in, ACL_TYPE_DEFAULT, "u::rwx,u:nobody:rwx,g::r-x,m::rwx,o::r-x");
         },
         Way::beside,
         {}},
        {"a second name",
         [](const fs::path& in, const fs::path& path) { return link(path.c_str(), (in / "OTHER.DAT").c_str()) == 0; },
         Way::in_place,
         {"OTHER.DAT"}},
        {"an extended attribute of its own",
         [](const fs::path&, const fs::path& path) {
             return setxattr(path.c_str(), "user.vorpex", "kept", 4, 0) == 0;
         },
         Way::in_place,
         {}},
        {"an append-only folder",
         [](const fs::path& in, const fs::path&) { return set_file_flag(in, FS_APPEND_FL, true); },
         Way::in_place,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path case_folder = folder / "case";
        fs::create_directory(case_folder);
        const fs::path path = case_folder / "SCORES.DAT";
        write_file(path, "old 1\r\nold 2\r\n");
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        if (!c.lay_out(case_folder, path)) {
            std::printf("skipped, not on this file system: %s\n", c.label);
            fs::remove_all(case_folder);
            continue;
        }
        const Kept before = kept_of(path);
        const ino_t inode_before = inode_of(path);
        rewrite("case\\SCORES.DAT", {"new"});
        EXPECT_EQ(take_error(session), 0);
        EXPECT_EQ(read_file(path), "new\r\n");
        EXPECT_EQ(kept_of(path), before);
        EXPECT_EQ(inode_of(path) == inode_before, c.way == Way::in_place);
        std::vector<std::string> names = c.beside;
        names.push_back("SCORES.DAT");
        std::sort(names.begin(), names.end());
        EXPECT_EQ(folder_names(case_folder), names);
        for (const std::string& name : c.beside) {
            EXPECT_EQ(read_file(case_folder / name), "new\r\n") << "the table's other name";
        }
        set_file_flag(case_folder, FS_APPEND_FL, false);
        fs::remove_all(case_folder);
    }
}

// A table that is a file bound over the table's name from elsewhere on the same
// disk: a rename would replace the mount point, which the system refuses. It is
// written in place, and what is bound there takes the new table.
TEST_F(Rewrites, ATableBoundOverItsNameIsWrittenInPlace)
{
    write_file(folder / "REAL.DAT", "old\r\n");
    write_file(table, "under the mount\r\n");
    const int outcome = run_with_own_mounts([&] {
        if (mount((folder / "REAL.DAT").c_str(), table.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return 77;
        }
        rewrite("SCORES.DAT", {"new"});
        return take_error(session);
    });
    if (outcome == 77) {
        GTEST_SKIP() << "no mounts of the test's own here";
    }
    EXPECT_EQ(outcome, 0) << "the error of the rewrite";
    EXPECT_EQ(read_file(folder / "REAL.DAT"), "new\r\n");
    EXPECT_EQ(read_file(table), "under the mount\r\n");
    EXPECT_EQ(folder_names(folder), (std::vector<std::string>{"REAL.DAT", "SCORES.DAT"}));
}

// Written in place, a shorter table leaves nothing of the longer one after it.
TEST_F(Rewrites, AShorterTableWrittenInPlaceIsCutToItsLength)
{
    write_file(table, "a much longer first line\r\na much longer second line\r\n");
    ASSERT_EQ(link(table.c_str(), (folder / "OTHER.DAT").c_str()), 0);  // so it is written in place
    const ino_t inode_before = inode_of(table);
    rewrite("SCORES.DAT", {"new"});
    EXPECT_EQ(take_error(session), 0);
    EXPECT_EQ(read_file(table), "new\r\n");
    EXPECT_EQ(inode_of(table), inode_before);
}

// Written in place, nothing reaches the table before the close: a program killed
// in the middle of its writes, or stopped there, leaves the old table whole.
TEST_F(Rewrites, NothingOfATableWrittenInPlaceIsWrittenBeforeTheClose)
{
    const std::string old_table = "old 1\r\nold 2\r\nold 3\r\n";
    write_file(table, old_table);
    ASSERT_EQ(link(table.c_str(), (folder / "OTHER.DAT").c_str()), 0);
    Writer killed([](Writer& self) {
        self.take_turn();
        platform::open_file("SCORES.DAT", FileMode::output, 1);
        for (int line = 1; line <= 6; ++line) {
            platform::print_to_file(1, "new " + std::to_string(line), false, true);
        }
        self.pass_turn();
        pause();  // killed before the seventh write
    });
    ASSERT_TRUE(killed.run_until_turn());
    EXPECT_EQ(read_file(table), old_table) << "while the writes go on";
    killed.kill_now();
    EXPECT_EQ(read_file(table), old_table) << "after the kill";
    EXPECT_EQ(folder_names(folder), (std::vector<std::string>{"OTHER.DAT", "SCORES.DAT"}));
}

// A disk without room for the new table, or a file size limit below it, is found
// before one byte of the old table is overwritten: the close reports 75 once, and
// the old table stays whole.
TEST_F(Rewrites, ATableWrittenInPlaceWithoutRoomForItIsReportedAndKeptWhole)
{
    const std::string old_table = "old 1\r\nold 2\r\n";
    write_file(table, old_table);
    ASSERT_EQ(link(table.c_str(), (folder / "OTHER.DAT").c_str()), 0);
    platform::open_file("SCORES.DAT", FileMode::output, 1);
    for (int line = 1; line <= 4; ++line) {
        platform::print_to_file(1, "new " + std::to_string(line), false, true);
    }
    EXPECT_EQ(take_error(session), 0) << "the writes wait for the close";
    {
        const FileSizeLimit limit(old_table.size() + 2);
        platform::close_files();
    }
    EXPECT_EQ(take_error(session), 75);
    EXPECT_EQ(read_file(table), old_table);
}

// The same on a disk that is truly full: a small disk of the test's own, the
// table on it and the rest of its room taken.
TEST_F(Rewrites, ATableWrittenInPlaceOnAFullDiskIsReportedAndKeptWhole)
{
    const fs::path disk = folder / "DISK";
    fs::create_directory(disk);
    const std::string old_table = "old 1\r\nold 2\r\n";
    const std::string long_line(6000, 'N');  // more than the one page that the old table has
    const int outcome = run_with_own_mounts([&] {
        if (mount("vorpex-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
            return 77;
        }
        write_file(disk / "SCORES.DAT", old_table);
        if (link((disk / "SCORES.DAT").c_str(), (disk / "OTHER.DAT").c_str()) != 0) {
            return 78;
        }
        // Fill the disk to its last page.
        const int filler = open((disk / "FILLER").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string page(4096, 'f');
        while (write(filler, page.data(), page.size()) > 0) {
        }
        close(filler);
        rewrite("DISK\\SCORES.DAT", {long_line, "new 2"});
        const int error = take_error(session);
        write_file(folder / "AFTER.DAT", read_file(disk / "SCORES.DAT"));
        return error;
    });
    if (outcome == 77) {
        GTEST_SKIP() << "no mounts of the test's own here";
    }
    EXPECT_EQ(outcome, 75) << "the error of the close";
    EXPECT_EQ(read_file(folder / "AFTER.DAT"), old_table);
}

// Two copies of the game writing one table in place: each close waits while the
// other holds the table's lock, and each puts its table there whole, the later
// one last.
TEST_F(Rewrites, TwoCopiesWritingOneTableInPlaceTakeTurnsAndTheLaterStandsWhole)
{
    write_file(table, "old\r\n");
    ASSERT_EQ(link(table.c_str(), (folder / "OTHER.DAT").c_str()), 0);
    Writer copy([](Writer& self) {
        self.take_turn();
        platform::open_file("SCORES.DAT", FileMode::output, 1);
        platform::print_to_file(1, "copy 1", false, true);
        platform::print_to_file(1, "copy 2", false, true);
        self.pass_turn();
        self.take_turn();
        platform::close_files();
        self.pass_turn();
    });
    ASSERT_TRUE(copy.run_until_turn());
    // The other copy holds the lock while it writes its table.
    const int other = open(table.c_str(), O_WRONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    ASSERT_TRUE(copy.go());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(read_file(table), "old\r\n") << "the close waits for the lock";
    ASSERT_EQ(pwrite(other, "other\r\n", 7, 0), 7);
    close(other);  // lets the lock go
    ASSERT_TRUE(copy.wait_for_turn());
    EXPECT_EQ(copy.wait_for_end(), 0);
    EXPECT_EQ(read_file(table), "copy 1\r\ncopy 2\r\n");
}

// A writer that ends before it passes the turn back, before its first turn or in
// the middle of one, ends the test's wait for the turn at once: the test sees
// that it is gone, and does not wait for a turn that never comes.
TEST(Writers, AWriterThatEndsBeforeItPassesTheTurnEndsTheWaitForIt)
{
    struct Case {
        const char* what;
        void (*body)(Writer&);
    };
    const Case cases[] = {
        {"before its first turn", [](Writer&) { _exit(3); }},
        {"in its turn",
         [](Writer& self) {
             self.take_turn();
             _exit(3);
         }},
    };
    for (const Case& writer_case : cases) {
        SCOPED_TRACE(writer_case.what);
        Writer ended(writer_case.body);
        EXPECT_FALSE(ended.run_until_turn());
        EXPECT_EQ(ended.wait_for_end(), 3);
    }
}

}  // namespace
