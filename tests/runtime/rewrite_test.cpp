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
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <utility>

namespace {

using namespace runtime_test;
using platform::FileMode;
using test_support::file_flags;
using test_support::FileSizeLimit;
using test_support::fill_disk;
using test_support::folder_names;
using test_support::inode_of;
using test_support::mount_disk_image;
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

// Makes a folder take no new file, or takes that back: for root its immutable
// flag, for anyone else its permission bits. False where neither can be had.
bool fix_folder(const fs::path& folder, bool fixed)
{
    if (geteuid() == 0) {
        return set_file_flag(folder, FS_IMMUTABLE_FL, fixed);
    }
    return chmod(folder.c_str(), fixed ? 0555 : 0755) == 0;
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

// The same on disks that are truly full: small disks of the test's own, the
// table on one with the rest of its room taken. A table longer than the old one
// (which fills less than one page, the new one more) finds no room: the close
// reports 75, and the old table stays whole, not one byte longer. That holds on
// a disk that reserves room beforehand (tmpfs, ext4) and on one that cannot
// (ext2), where the part beyond the old table is written first and taken back
// when it does not go through. A table no longer than the old one needs no new
// room and is written.
TEST_F(Rewrites, OnAFullDiskATableWrittenInPlaceIsWrittenWhereItFitsAndKeptWholeWhereNot)
{
    std::string old_table;
    std::vector<Text> longer_table;
    std::vector<Text> shorter_table;
    for (int entry = 1; entry <= 10; ++entry) {
        old_table += "old " + std::to_string(entry) + std::string(290, 'o') + "\r\n";
        longer_table.push_back("new " + std::to_string(entry) + std::string(590, 'n'));
        shorter_table.push_back("new " + std::to_string(entry));
    }
    std::string shorter_written;
    for (const Text& line : shorter_table) {
        shorter_written += line + "\r\n";
    }
    const fs::path disk = folder / "DISK";
    fs::create_directory(disk);
    const struct {
        const char* file_system;
        bool longer;
        int error;
    } cases[] = {
        {"tmpfs", true, 75}, {"tmpfs", false, 0}, {"ext2", true, 75},
        {"ext2", false, 0},  {"ext4", true, 75},  {"ext4", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file_system) + (c.longer ? ", a longer table" : ", a shorter table"));
        fs::remove(folder / "AFTER.DAT");
        const int outcome = run_with_own_mounts([&] {
            const bool mounted = std::string(c.file_system) == "tmpfs"
                                     ? mount("vorpex-test", disk.c_str(), "tmpfs", 0, "size=64k") == 0
                                     : mount_disk_image(folder / "DISK.IMG", disk, c.file_system, 256);
            if (!mounted) {
                return 77;
            }
            write_file(disk / "SCORES.DAT", old_table);
            if (link((disk / "SCORES.DAT").c_str(), (disk / "OTHER.DAT").c_str()) != 0) {
                return 78;
            }
            fill_disk(disk / "FILLER");
            rewrite("DISK\\SCORES.DAT", c.longer ? longer_table : shorter_table);
            const int error = take_error(session);
            write_file(folder / "AFTER.DAT", read_file(disk / "SCORES.DAT"));
            return error;
        });
        fs::remove(folder / "DISK.IMG");
        if (outcome == 77) {
            std::printf("skipped, no such disk of the test's own here: %s\n", c.file_system);
            continue;
        }
        EXPECT_EQ(outcome, c.error) << "the error of the close";
        const std::string after = read_file(folder / "AFTER.DAT");
        const std::string& expected = c.longer ? old_table : shorter_written;
        EXPECT_EQ(after.size(), expected.size());
        EXPECT_TRUE(after == expected) << "the table's bytes differ";
    }
}

// Every table that the player may write is written: where no new file can be
// made beside it (its name leaves no room for the new file's longer one, the
// disk has no free inode), it is written in place.
TEST_F(Rewrites, WhereNoNewFileCanBeMadeBesideTheTableItIsWrittenInPlace)
{
    // A name of 240 bytes, reached through a link: the new file's name would be
    // 17 bytes longer, more than a name may hold.
    fs::create_directory(folder / "SHARED");
    const fs::path long_name = folder / "SHARED" / std::string(240, 'T');
    write_file(long_name, "old\r\n");
    fs::create_symlink(long_name, table);
    ino_t inode_before = inode_of(long_name);
    rewrite("SCORES.DAT", {"new"});
    EXPECT_EQ(take_error(session), 0) << "a long name";
    EXPECT_EQ(read_file(long_name), "new\r\n");
    EXPECT_EQ(inode_of(long_name), inode_before);
    EXPECT_TRUE(fs::is_symlink(table));
    EXPECT_EQ(folder_names(folder / "SHARED"), std::vector<std::string>{long_name.filename().string()});

    // A disk whose every inode is taken.
    const fs::path disk = folder / "DISK";
    fs::create_directory(disk);
    const int outcome = run_with_own_mounts([&] {
        if (mount("vorpex-test", disk.c_str(), "tmpfs", 0, "size=64k,nr_inodes=8") != 0) {
            return 77;
        }
        write_file(disk / "SCORES.DAT", "old\r\n");
        const ino_t before = inode_of(disk / "SCORES.DAT");
        for (int number = 0;; ++number) {
            const int taken = open((disk / ("F" + std::to_string(number))).c_str(), O_WRONLY | O_CREAT, 0644);
            if (taken < 0) {
                break;
            }
            close(taken);
        }
        rewrite("DISK\\SCORES.DAT", {"new"});
        const int error = take_error(session);
        write_file(folder / "AFTER.DAT", read_file(disk / "SCORES.DAT"));
        return error != 0 ? error : inode_of(disk / "SCORES.DAT") == before ? 0 : 100;
    });
    if (outcome == 77) {
        std::printf("skipped, no mounts of the test's own here: a disk without a free inode\n");
        return;
    }
    EXPECT_EQ(outcome, 0) << "no free inode: the error of the rewrite, or 100 for another inode";
    EXPECT_EQ(read_file(folder / "AFTER.DAT"), "new\r\n");
}

// A write past the file size limit (a disk that plays full) fails as any failed
// write does, whichever way the table is written: 75, the program goes on, the
// old table stays whole and nothing is left beside it. The signal that such a
// write raises does not end the program.
TEST_F(Rewrites, AWritePastTheFileSizeLimitIsReportedWhicheverWayTheTableIsWritten)
{
    for (const Way way : {Way::beside, Way::in_place}) {
        SCOPED_TRACE(way == Way::beside ? "beside" : "in place");
        const fs::path case_folder = folder / "case";
        fs::create_directory(case_folder);
        write_file(case_folder / "SCORES.DAT", "old\r\n");
        std::vector<std::string> names{"SCORES.DAT"};
        if (way == Way::in_place) {
            ASSERT_EQ(link((case_folder / "SCORES.DAT").c_str(), (case_folder / "OTHER.DAT").c_str()), 0);
            names.insert(names.begin(), "OTHER.DAT");
        }
        Writer limited([&](Writer&) {
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 100;
            setrlimit(RLIMIT_FSIZE, &limit);
            // Each step as the game takes it, its report answered Yes.
            int first_error = 0;
            const auto step = [&] {
                if (const int error = take_error(session); first_error == 0) {
                    first_error = error;
                }
            };
            platform::open_file("case\\SCORES.DAT", FileMode::output, 1);
            step();
            for (const char letter : {'a', 'b', 'c'}) {
                platform::print_to_file(1, std::string(60, letter), false, true);
                step();
            }
            platform::close_files();
            step();
            _exit(first_error);
        });
        EXPECT_EQ(limited.wait_for_end(), 75) << "-1: ended by a signal";
        EXPECT_EQ(read_file(case_folder / "SCORES.DAT"), "old\r\n");
        EXPECT_EQ(folder_names(case_folder), names);
        fs::remove_all(case_folder);
    }
}

// The player's own table with flags that its owner set (nodump, noatime, sync)
// keeps them: the new file beside it takes them over.
TEST_F(Rewrites, TheTableKeepsItsFlags)
{
    write_file(table, "old\r\n");
    const int flags = FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL;
    for (const int flag : {FS_NODUMP_FL, FS_NOATIME_FL, FS_SYNC_FL}) {
        if (!set_file_flag(table, flag, true)) {
            GTEST_SKIP() << "this file system keeps no such flags for this user";
        }
    }
    const ino_t inode_before = inode_of(table);
    rewrite("SCORES.DAT", {"new"});
    EXPECT_EQ(take_error(session), 0);
    EXPECT_EQ(read_file(table), "new\r\n");
    EXPECT_EQ(file_flags(table) & flags, flags);
    EXPECT_NE(inode_of(table), inode_before) << "replaced by a new file that took the flags";
    EXPECT_EQ(folder_names(folder), std::vector<std::string>{"SCORES.DAT"});
}

// A symbolic link to a table that does not exist yet (a shared table not made
// yet, or deleted to start the scores afresh): the save makes the table where
// the link points, and the link stays, whether or not the link's own folder
// takes new files. A link into a folder that is not there is "Path not found".
TEST_F(Rewrites, ALinkToATableNotMadeYetMakesItWhereItPoints)
{
    fs::create_directory(folder / "SHARED");
    fs::create_directory(folder / "GAME");
    const fs::path link_name = folder / "GAME" / "SCORES.DAT";
    const std::string long_name(240, 'T');
    const struct {
        const char* label;
        std::vector<std::pair<fs::path, std::string>> links;  // each link and what it names
        bool fixed_folder;                                    // the link's folder takes no new file
        int error;
        std::string made;  // the table made in SHARED, "" for none
    } cases[] = {
        {"a relative link", {{link_name, "../SHARED/SCORES.DAT"}}, false, 0, "SCORES.DAT"},
        {"an absolute link", {{link_name, (folder / "SHARED" / "SCORES.DAT").string()}}, false, 0, "SCORES.DAT"},
        {"a link to a link",
         {{link_name, "../SHARED/LINK.DAT"}, {folder / "SHARED" / "LINK.DAT", "SCORES.DAT"}},
         false,
         0,
         "SCORES.DAT"},
        {"a link in a folder that takes no new file", {{link_name, "../SHARED/SCORES.DAT"}}, true, 0, "SCORES.DAT"},
        {"a link to a name with no room for a longer one",
         {{link_name, "../SHARED/" + long_name}},
         false,
         0,
         long_name},
        {"a link into a folder that is not there", {{link_name, "../MISSING/SCORES.DAT"}}, false, 76, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& [name, named] : c.links) {
            fs::create_symlink(named, name);
        }
        if (c.fixed_folder && !fix_folder(folder / "GAME", true)) {
            std::printf("skipped, no folder that takes no new file here: %s\n", c.label);
        } else {
            rewrite("GAME\\SCORES.DAT", {"new"});
            EXPECT_EQ(take_error(session), c.error);
            for (const auto& [name, named] : c.links) {
                ASSERT_TRUE(fs::is_symlink(name)) << name;
                EXPECT_EQ(fs::read_symlink(name), named) << name;
            }
            std::vector<std::string> shared;
            for (const auto& [name, named] : c.links) {
                if (name.parent_path() == folder / "SHARED") {
                    shared.push_back(name.filename().string());
                }
            }
            if (!c.made.empty()) {
                shared.push_back(c.made);
                EXPECT_EQ(read_file(folder / "SHARED" / c.made), "new\r\n");
            }
            std::sort(shared.begin(), shared.end());
            EXPECT_EQ(folder_names(folder / "SHARED"), shared);
            EXPECT_EQ(folder_names(folder / "GAME"), std::vector<std::string>{"SCORES.DAT"});
        }
        fix_folder(folder / "GAME", false);
        for (const fs::path& in : {folder / "SHARED", folder / "GAME"}) {
            for (const std::string& name : folder_names(in)) {
                fs::remove(in / name);
            }
        }
    }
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
