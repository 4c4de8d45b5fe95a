// The error numbers of the file operations, old-style names, and the deletion
// and folder operations.
#include "tests/runtime/runtime_fixture.h"
#include "tests/runtime/writers.h"
#include "tests/support/endless_read.h"
#include "tests/support/file_system.h"
#include "tests/support/player.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <set>
#include <vector>

namespace {

using namespace runtime_test;
using test_support::FileSizeLimit;
using test_support::folder_names;
using test_support::set_immutable_flag;
using platform::FileMode;

class Files : public ::testing::Test {
protected:
    Session session;
    std::filesystem::path folder = session.program_folder();

    int open_error(const Text& name, FileMode mode, int number = 1)
    {
        platform::open_file(name, mode, number);
        const int error = take_error(session);
        platform::close_files();
        return error;
    }
};

TEST_F(Files, ErrorNumbersOfOpen)
{
    write_file(folder / "A.DAT", "x");
    std::filesystem::create_directory(folder / "SUB");
    struct Expectation {
        const char* name;
        FileMode mode;
        int error;
    };
    const Expectation cases[] = {
        {"A.DAT", FileMode::input, 0},
        {"MISSING.DAT", FileMode::input, 53},
        {"NOPE\\A.DAT", FileMode::input, 76},
        {"NOPE\\A.DAT", FileMode::output, 76},
        {"A.DAT\\X.DAT", FileMode::input, 76},  // a file where a folder should be
        {"SUB", FileMode::input, 70},
        {"SUB", FileMode::output, 70},
        {"SUB\\NEW.DAT", FileMode::output, 0},
        {"sub\\NEW.DAT", FileMode::input, 76},  // names keep their case
        {"", FileMode::input, 64},
        {"A*.DAT", FileMode::input, 64},
        {"A?.DAT", FileMode::output, 64},
        {"D:\\A.DAT", FileMode::input, 68},
        {"C:\\A.DAT", FileMode::input, 0},  // the drive's root is the program folder here
        {"c:A.DAT", FileMode::input, 0},
    };
    for (const Expectation& c : cases) {
        EXPECT_EQ(open_error(c.name, c.mode), c.error) << c.name;
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "SUB" / "NEW.DAT"));
}

TEST_F(Files, FileNumbers)
{
    write_file(folder / "A.DAT", "x");
    EXPECT_EQ(open_error("A.DAT", FileMode::input, 0), 52);
    EXPECT_EQ(open_error("A.DAT", FileMode::input, -1), 52);

    platform::open_file("A.DAT", FileMode::input, 1);
    platform::open_file("B.DAT", FileMode::output, 1);
    EXPECT_EQ(take_error(session), 55);
    EXPECT_FALSE(std::filesystem::exists(folder / "B.DAT"));  // left closed, not made
    platform::open_file("B.DAT", FileMode::output, 2);
    EXPECT_EQ(take_error(session), 0);

    platform::close_files();
    platform::close_files();  // nothing open: nothing happens
    EXPECT_EQ(take_error(session), 0);
    EXPECT_EQ(open_error("A.DAT", FileMode::input, 1), 0);
}

TEST_F(Files, AWriteProtectedFileIsPermissionDenied)
{
    write_file(folder / "SCORES.DAT", "kept\r\n");
    // Tests run as root, who writes through the permission bits; the immutable
    // flag protects the file from root as well.
    if (!set_immutable_flag(folder / "SCORES.DAT", true)) {
        GTEST_SKIP() << "this file system cannot make a file immutable";
    }
    EXPECT_EQ(open_error("SCORES.DAT", FileMode::output), 70);
    EXPECT_EQ(open_error("SCORES.DAT", FileMode::input), 0);
    platform::delete_file("SCORES.DAT");
    EXPECT_EQ(take_error(session), 55);
    set_immutable_flag(folder / "SCORES.DAT", false);
    EXPECT_EQ(read_file(folder / "SCORES.DAT"), "kept\r\n");
}

TEST_F(Files, AFolderThatRefusesNewFilesIsPermissionDenied)
{
    // sysfs refuses new files to everyone, root included.
    if (!std::filesystem::is_directory("/sys/kernel")) {
        GTEST_SKIP() << "no /sys/kernel";
    }
    EXPECT_EQ(open_error("/sys/kernel/SCORES.DAT", FileMode::output), 70);
}

// Root writes through the permission bits: run as root, the test runs itself
// again in a copy of the test program as the player, for whom they hold.
TEST_F(Files, PermissionBitsProtectAFileFromAnyoneButRoot)
{
    if (geteuid() == 0) {
        if (const std::string why = test_support::why_no_player(); !why.empty()) {
            GTEST_SKIP() << "the permission bits do not hold for root, and " << why;
        }
        const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
        test_support::PlayerRun run;
        const test_support::PlayerOutcome outcome =
            run.run(test_support::find_player(), std::string(test.test_suite_name()) + "." + test.name());
        EXPECT_TRUE(outcome.passed_one_test()) << outcome.output;
        return;
    }
    write_file(folder / "RO.DAT", "x");
    std::filesystem::permissions(folder / "RO.DAT", std::filesystem::perms::owner_read);
    ASSERT_NE(access((folder / "RO.DAT").c_str(), W_OK), 0) << "the permission bits do not hold";
    EXPECT_EQ(open_error("RO.DAT", FileMode::output), 70);
}

TEST_F(Files, ARewriteKeepsTheModeAndTheOwnerOfTheFileThatItReplaces)
{
    const bool root = geteuid() == 0;
    const passwd* nobody = getpwnam("nobody");
    const group* nogroup = getgrnam("nogroup");
    const struct {
        mode_t mode;
        bool needs_root;  // only root writes through the mode bits
    } cases[] = {{0640, false},
                 {0600, false},
                 {0604, false},
                 {0444, true},
                 {0400, true},
                 // The owner kept, the set-user-ID and set-group-ID bits are kept too.
                 {04644, true},
                 {02664, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode));
        if (c.needs_root && !root) {
            continue;
        }
        const auto path = folder / "OLD.DAT";
        write_file(path, "old\r\n");
        uid_t owner = geteuid();
        gid_t owner_group = getegid();
        if (root && nobody != nullptr && nogroup != nullptr) {
            owner = nobody->pw_uid;
            owner_group = nogroup->gr_gid;
            ASSERT_EQ(chown(path.c_str(), owner, owner_group), 0);
        }
        // After the owner: a change of owner takes the set-user-ID bit away.
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        rewrite("OLD.DAT", {"new"});
        EXPECT_EQ(take_error(session), 0);
        EXPECT_EQ(read_file(path), "new\r\n");
        struct stat status{};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        EXPECT_EQ(status.st_uid, owner);
        EXPECT_EQ(status.st_gid, owner_group);
        EXPECT_EQ(folder_names(folder), std::vector<std::string>{"OLD.DAT"});
    }
}

TEST_F(Files, ANewFileGetsTheModeThatTheMaskLeaves)
{
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}}) {
        SCOPED_TRACE(std::to_string(mask));
        const mode_t before = umask(mask);
        rewrite("NEW.DAT", {"new"});
        umask(before);
        EXPECT_EQ(take_error(session), 0);
        struct stat status{};
        ASSERT_EQ(stat((folder / "NEW.DAT").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
        std::filesystem::remove(folder / "NEW.DAT");
    }
}

TEST_F(Files, FilesBesideTheTargetNeverStopARewriteAndStayAsTheyWere)
{
    write_file(folder / "SCORES.DAT", "old\r\n");
    // What killed rewrites of this and of older builds left beside it (one that
    // nobody may write, and a folder), and another program's file.
    const std::string older = "SCORES.DAT." + std::to_string(getpid()) + "-";
    write_file(folder / (older + "1"), "stale");
    std::filesystem::permissions(folder / (older + "1"), std::filesystem::perms::owner_read);
    const bool immutable = set_immutable_flag(folder / (older + "1"), true);
    std::filesystem::create_directory(folder / (older + "2"));
    write_file(folder / "SCORES.DAT.0123456789abcdef", "stale");
    write_file(folder / "SCORES.NEW", "foreign");
    const std::vector<std::string> names_before = folder_names(folder);

    rewrite("SCORES.DAT", {"new"});
    EXPECT_EQ(take_error(session), 0);
    EXPECT_EQ(read_file(folder / "SCORES.DAT"), "new\r\n");
    EXPECT_EQ(folder_names(folder), names_before);
    EXPECT_EQ(read_file(folder / (older + "1")), "stale");
    EXPECT_EQ(read_file(folder / "SCORES.DAT.0123456789abcdef"), "stale");
    EXPECT_EQ(read_file(folder / "SCORES.NEW"), "foreign");
    if (immutable) {
        set_immutable_flag(folder / (older + "1"), false);
    }
}

// The new contents' file while a rewrite is open: a name with a random part,
// which nobody who may write the folder can take first, another one at each
// rewrite, and no more permissions than the owner's own, whatever the table's
// mode (a private table does not become readable by others through it).
TEST_F(Files, TheNewFileOfARewriteHasANameNobodyCanForeseeAndTheOwnersPermissionsAlone)
{
    std::vector<std::string> new_names;
    for (const mode_t mode : {mode_t{0600}, mode_t{0644}, mode_t{0666}}) {
        SCOPED_TRACE(std::to_string(mode));
        write_file(folder / "SCORES.DAT", "old\r\n");
        ASSERT_EQ(chmod((folder / "SCORES.DAT").c_str(), mode), 0);
        platform::open_file("SCORES.DAT", FileMode::output, 1);
        platform::print_to_file(1, "new", false, true);
        ASSERT_EQ(take_error(session), 0);
        const std::vector<std::string> names = folder_names(folder);
        ASSERT_EQ(names.size(), 2u);
        const std::string& new_name = names[1];
        ASSERT_EQ(new_name.size(), std::string("SCORES.DAT.").size() + 16);
        EXPECT_EQ(new_name.rfind("SCORES.DAT.", 0), 0u);
        EXPECT_EQ(new_name.find_first_not_of("0123456789abcdef", 11), std::string::npos);
        struct stat status{};
        ASSERT_EQ(stat((folder / new_name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600);
        new_names.push_back(new_name);
        platform::close_files();
        EXPECT_EQ(take_error(session), 0);
        ASSERT_EQ(stat((folder / "SCORES.DAT").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode);
    }
    std::sort(new_names.begin(), new_names.end());
    EXPECT_EQ(std::unique(new_names.begin(), new_names.end()), new_names.end());
}

// Each of the sixteen digits of the new file's name is random: over 48 rewrites
// every digit takes more than one value (a digit that stood still would do so
// with a chance of 16^-47).
TEST_F(Files, EveryDigitOfTheNewFilesNameIsRandom)
{
    write_file(folder / "SCORES.DAT", "old\r\n");
    std::vector<std::set<char>> digits_seen(16);
    for (int rewrite = 0; rewrite < 48; ++rewrite) {
        platform::open_file("SCORES.DAT", FileMode::output, 1);
        const std::vector<std::string> names = folder_names(folder);
        ASSERT_EQ(names.size(), 2u);
        ASSERT_EQ(names[1].size(), std::string("SCORES.DAT.").size() + 16);
        for (std::size_t digit = 0; digit < 16; ++digit) {
            digits_seen[digit].insert(names[1][11 + digit]);
        }
        platform::close_files();
    }
    EXPECT_EQ(take_error(session), 0);
    for (std::size_t digit = 0; digit < 16; ++digit) {
        EXPECT_GT(digits_seen[digit].size(), 1u) << "digit " << digit + 1 << " of the name";
    }
}

TEST_F(Files, AKilledRewriteLeavesTheOldFileAndDoesNotStopTheNext)
{
    write_file(folder / "SCORES.DAT", "old\r\n");
    ASSERT_EQ(chmod((folder / "SCORES.DAT").c_str(), 0600), 0);
    Writer killed([](Writer& self) {
        platform::open_file("SCORES.DAT", FileMode::output, 1);
        platform::print_to_file(1, "half", false, true);
        self.pass_turn();
        pause();
    });
    ASSERT_TRUE(killed.run_until_turn());
    killed.kill_now();
    EXPECT_EQ(read_file(folder / "SCORES.DAT"), "old\r\n");
    // What the killed program was writing stays beside the file, under its own
    // name, as private as the table.
    const std::vector<std::string> names_after_kill = folder_names(folder);
    ASSERT_EQ(names_after_kill.size(), 2u);
    struct stat left{};
    ASSERT_EQ(stat((folder / names_after_kill[1]).c_str(), &left), 0);
    EXPECT_EQ(left.st_mode & 07777, 0600);

    rewrite("SCORES.DAT", {"new"});
    EXPECT_EQ(take_error(session), 0);
    EXPECT_EQ(read_file(folder / "SCORES.DAT"), "new\r\n");
    EXPECT_EQ(folder_names(folder), names_after_kill);
}

TEST_F(Files, TwoProgramsRewritingOneFileAtOnceEachPutAWholeFileInPlace)
{
    write_file(folder / "SCORES.DAT", "old\r\n");
    // A opens and writes half of its file; B then opens, writes and closes all of
    // its own; A writes its second half and closes last.
    Writer a([](Writer& self) {
        self.take_turn();
        platform::open_file("SCORES.DAT", FileMode::output, 1);
        platform::print_to_file(1, "A1", false, true);
        platform::print_to_file(1, "A2", false, true);
        self.pass_turn();
        self.take_turn();
        platform::print_to_file(1, "A3", false, true);
        platform::print_to_file(1, "A4", false, true);
        platform::close_files();
        self.pass_turn();
    });
    Writer b([](Writer& self) {
        self.take_turn();
        rewrite("SCORES.DAT", {"B1", "B2", "B3", "B4"});
        self.pass_turn();
    });
    ASSERT_TRUE(a.run_until_turn());
    EXPECT_EQ(read_file(folder / "SCORES.DAT"), "old\r\n");
    ASSERT_TRUE(b.run_until_turn());
    EXPECT_EQ(read_file(folder / "SCORES.DAT"), "B1\r\nB2\r\nB3\r\nB4\r\n");
    EXPECT_EQ(b.wait_for_end(), 0);
    ASSERT_TRUE(a.run_until_turn());
    EXPECT_EQ(read_file(folder / "SCORES.DAT"), "A1\r\nA2\r\nA3\r\nA4\r\n");
    EXPECT_EQ(a.wait_for_end(), 0);
    EXPECT_EQ(folder_names(folder), std::vector<std::string>{"SCORES.DAT"});
}

TEST_F(Files, TwoNumbersRewritingOneFileEachPutAWholeFileInPlaceInTheirOrder)
{
    write_file(folder / "SCORES.DAT", "old\r\n");
    platform::open_file("SCORES.DAT", FileMode::output, 2);
    platform::open_file("SCORES.DAT", FileMode::output, 1);
    for (const char* line : {"1", "2", "3"}) {
        platform::print_to_file(1, Text("one ") + line, false, true);
        platform::print_to_file(2, Text("two ") + line, false, true);
    }
    EXPECT_EQ(read_file(folder / "SCORES.DAT"), "old\r\n");
    platform::close_files();
    EXPECT_EQ(take_error(session), 0);
    // Number 2 is put in place after number 1.
    EXPECT_EQ(read_file(folder / "SCORES.DAT"), "two 1\r\ntwo 2\r\ntwo 3\r\n");
    EXPECT_EQ(folder_names(folder), std::vector<std::string>{"SCORES.DAT"});
}

TEST_F(Files, AFailedWriteDiscardsTheRewriteAtTheClose)
{
    write_file(folder / "SCORES.DAT", "old\r\n");
    platform::open_file("SCORES.DAT", FileMode::output, 1);
    platform::print_to_file(1, "new", false, true);
    {
        const FileSizeLimit full(5);  // the disk is full from here on
        platform::print_to_file(1, "more", false, true);
    }
    EXPECT_EQ(take_error(session), 75);
    platform::print_to_file(1, "after", false, true);  // room again: this one goes through
    EXPECT_EQ(take_error(session), 0);
    platform::close_files();
    EXPECT_EQ(take_error(session), 0);
    EXPECT_EQ(read_file(folder / "SCORES.DAT"), "old\r\n");
    EXPECT_EQ(folder_names(folder), std::vector<std::string>{"SCORES.DAT"});
}

TEST_F(Files, ARewriteThatCannotBePutInPlaceIsReportedAtTheClose)
{
    write_file(folder / "SCORES.DAT", "old\r\n");
    platform::open_file("SCORES.DAT", FileMode::output, 1);
    platform::print_to_file(1, "new", false, true);
    // Meanwhile a folder has taken the file's name, and no file can replace it.
    std::filesystem::remove(folder / "SCORES.DAT");
    std::filesystem::create_directory(folder / "SCORES.DAT");
    platform::close_files();
    EXPECT_EQ(take_error(session), 75);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "SCORES.DAT"));
    EXPECT_EQ(folder_names(folder), std::vector<std::string>{"SCORES.DAT"});
    platform::open_file("SCORES.DAT", FileMode::input, 1);  // the number is free again
    EXPECT_EQ(take_error(session), 70);
}

TEST_F(Files, OutputToAPipeIsWrittenInPlace)
{
    const auto pipe_path = folder / "OUT.PIP";
    ASSERT_EQ(mkfifo(pipe_path.c_str(), 0644), 0);
    const int reader = open(pipe_path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    platform::open_file("OUT.PIP", FileMode::output, 1);
    platform::print_to_file(1, "abc", false, true);
    EXPECT_EQ(take_error(session), 0);
    char bytes[16] = {};
    EXPECT_EQ(read(reader, bytes, sizeof bytes), 5);
    EXPECT_EQ(std::string(bytes, 5), "abc\r\n");
    platform::close_files();
    EXPECT_EQ(take_error(session), 0);
    close(reader);
    EXPECT_TRUE(std::filesystem::is_fifo(pipe_path));
    EXPECT_EQ(folder_names(folder), std::vector<std::string>{"OUT.PIP"});
}

TEST_F(Files, ThroughASymbolicLinkTheFileThatItNamesIsReplaced)
{
    std::filesystem::create_directory(folder / "REAL");
    write_file(folder / "REAL" / "SCORES.DAT", "old\r\n");
    std::filesystem::create_symlink("REAL/SCORES.DAT", folder / "LINK.DAT");
    rewrite("LINK.DAT", {"new"});
    EXPECT_EQ(take_error(session), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "LINK.DAT"));
    EXPECT_EQ(read_file(folder / "REAL" / "SCORES.DAT"), "new\r\n");
    EXPECT_EQ(folder_names(folder), (std::vector<std::string>{"LINK.DAT", "REAL"}));
    EXPECT_EQ(folder_names(folder / "REAL"), std::vector<std::string>{"SCORES.DAT"});
}

// A table linked to a device without end: its first name keeps the longest text
// of the old machine, 32,767 zero bytes, and ends there. The score read after it
// finds no digit, and then no comma or line end to end the field: it skips zero
// bytes until the window is closed, and the memory held stays as it was.
TEST_F(Files, ADeviceWithoutEndGivesANameOfTheLongestTextAndThenReadsUntilTheEnd)
{
    constexpr std::int64_t read_before_the_end = 64 << 20;
    constexpr std::int64_t memory_bound = 16 << 20;
    for (const char* device : {"/dev/zero", "/dev/full"}) {
        SCOPED_TRACE(device);
        std::filesystem::remove(folder / "SCORES.DAT");
        std::filesystem::create_symlink(device, folder / "SCORES.DAT");
        platform::open_file("SCORES.DAT", FileMode::input, 1);
        ASSERT_EQ(take_error(session), 0);

        test_support::EndOnceRead watch(session, read_before_the_end);
        Text name = "old";
        bool name_read = false;
        float points = -1;
        EXPECT_FALSE(session.call([&] {
            platform::input_text_field(1, name);
            name_read = true;
            points = platform::input_number_field(1);
        })) << "the score read ended by itself";
        watch.finish();
        ASSERT_TRUE(watch.figures_readable()) << "no /proc/self/io or /proc/self/status to watch the read";
        EXPECT_TRUE(watch.reached()) << "the reads did not go on for 64 MiB";
        EXPECT_LT(watch.memory_growth(), memory_bound);
        EXPECT_TRUE(name_read) << "the name read went on without end";
        EXPECT_TRUE(name == Text(32767, '\0')) << name.size() << " bytes";
        EXPECT_EQ(points, -1);
        EXPECT_EQ(take_error(session), 0);
        platform::close_files();
    }
}

TEST_F(Files, DeleteWithWildcards)
{
    for (const char* name : {"A.TMP", "B.TMP", "AB.TMP", "A.DAT", "[AB].TMP"}) {
        write_file(folder / name, "x");
    }
    std::filesystem::create_directory(folder / "DIR.TMP");

    platform::delete_file("?.TMP");
    EXPECT_EQ(take_error(session), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "A.TMP"));
    EXPECT_FALSE(std::filesystem::exists(folder / "B.TMP"));
    EXPECT_TRUE(std::filesystem::exists(folder / "AB.TMP"));

    // Brackets are no wildcards here.
    platform::delete_file("[AB].TMP");
    EXPECT_EQ(take_error(session), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "[AB].TMP"));

    platform::delete_file("*.TMP");
    EXPECT_EQ(take_error(session), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "AB.TMP"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "DIR.TMP"));  // folders stay
    EXPECT_TRUE(std::filesystem::exists(folder / "A.DAT"));

    platform::delete_file("*.TMP");  // only the folder matches now
    EXPECT_EQ(take_error(session), 53);
    platform::delete_file("NOPE\\*.DAT");
    EXPECT_EQ(take_error(session), 53);

    write_file(folder / "DIR.TMP" / "IN.DAT", "x");
    platform::delete_file("DIR.TMP\\*.DAT");
    EXPECT_EQ(take_error(session), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "DIR.TMP" / "IN.DAT"));
}

TEST_F(Files, AFileInUseIsNotDeleted)
{
    write_file(folder / "SCORES.DAT", "x");
    platform::open_file("SCORES.DAT", FileMode::input, 1);
    platform::delete_file("SCORES.DAT");
    EXPECT_EQ(take_error(session), 55);
    EXPECT_TRUE(std::filesystem::exists(folder / "SCORES.DAT"));
    platform::close_files();
    platform::delete_file("SCORES.DAT");
    EXPECT_EQ(take_error(session), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "SCORES.DAT"));
}

TEST_F(Files, ChangeDirectory)
{
    std::filesystem::create_directories(folder / "GAMES" / "VORPEX");
    write_file(folder / "GAMES" / "VORPEX" / "SCORES.DAT", "x");
    platform::change_directory("C:\\GAMES\\VORPEX");
    EXPECT_EQ(take_error(session), 0);
    EXPECT_EQ(open_error("SCORES.DAT", FileMode::input), 0);
    platform::change_directory("..");
    EXPECT_EQ(open_error("VORPEX\\SCORES.DAT", FileMode::input), 0);

    for (const char* name : {"NOPE", "", "D:\\GAMES", "VORPEX\\SCORES.DAT"}) {
        platform::change_directory(name);
        EXPECT_EQ(take_error(session), 76) << name;
    }
}

// The game thread stops with a file open for output: the old file stays, and
// nothing of the rewrite is left beside it, whether it was written beside the
// file or (a file with a second name) in place.
TEST(FilesAtAStop, AStopWithAFileOpenForOutputLeavesTheOldFile)
{
    const struct {
        const char* label;
        void (*routine)();
        bool answer_yes;
        bool close_the_window;  // the window closed while the game waits
    } cases[] = {
        {"end_program", [] { STEP(platform::end_program()); }, true, false},
        {"No at a report", [] { STEP(platform::raise_error(5)); }, false, false},
        {"the window closed", [] { STEP(platform::delay_seconds(1)); }, true, true},
        {"a started program", [] { STEP(platform::run_program(own_executable)); }, true, false},
    };
    for (const bool in_place : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (in_place ? ", in place" : ", beside"));
            Options options;
            options.answer_yes = c.answer_yes;
            Session session(options);
            const auto folder = session.program_folder();
            write_file(folder / "SCORES.DAT", "old\r\n");
            create_own_executable(folder);
            std::vector<std::string> names = {"SCORES.DAT", own_executable};
            if (in_place) {
                ASSERT_EQ(link((folder / "SCORES.DAT").c_str(), (folder / "OTHER.DAT").c_str()), 0);
                names.push_back("OTHER.DAT");
            }
            std::sort(names.begin(), names.end());
            session.start([stop = c.routine] {
                STEP(platform::open_file("SCORES.DAT", FileMode::output, 1));
                STEP(platform::print_to_file(1, "new", false, true));
                stop();
                STEP(platform::close_files());
            });
            if (c.close_the_window) {
                session.run_frames(1);
                session.request_end();
            }
            session.run_until_end();
            EXPECT_TRUE(session.ended());
            EXPECT_EQ(read_file(folder / "SCORES.DAT"), "old\r\n");
            EXPECT_EQ(folder_names(folder), names);
        }
    }
}

}  // namespace
