// The error numbers of the file operations, old-style names, and the deletion
// and folder operations.
#include "tests/runtime/runtime_fixture.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using namespace runtime_test;
using platform::FileMode;

// Write protection that holds for root as well: the file system's immutable
// flag. False where the file system or the process cannot set it.
bool set_immutable(const std::filesystem::path& path, bool immutable)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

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
    write_bytes(folder / "A.DAT", "x");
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
    write_bytes(folder / "A.DAT", "x");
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
    write_bytes(folder / "SCORES.DAT", "kept\r\n");
    // Tests run as root, who writes through the permission bits; the immutable
    // flag protects the file from root as well.
    if (!set_immutable(folder / "SCORES.DAT", true)) {
        GTEST_SKIP() << "this file system cannot make a file immutable";
    }
    EXPECT_EQ(open_error("SCORES.DAT", FileMode::output), 70);
    EXPECT_EQ(open_error("SCORES.DAT", FileMode::input), 0);
    platform::delete_file("SCORES.DAT");
    EXPECT_EQ(take_error(session), 55);
    set_immutable(folder / "SCORES.DAT", false);
    EXPECT_EQ(read_bytes(folder / "SCORES.DAT"), "kept\r\n");
}

TEST_F(Files, AFolderThatRefusesNewFilesIsPermissionDenied)
{
    // sysfs refuses new files to everyone, root included.
    if (!std::filesystem::is_directory("/sys/kernel")) {
        GTEST_SKIP() << "no /sys/kernel";
    }
    EXPECT_EQ(open_error("/sys/kernel/SCORES.DAT", FileMode::output), 70);
}

TEST_F(Files, PermissionBitsProtectAFileFromAnyoneButRoot)
{
    write_bytes(folder / "RO.DAT", "x");
    std::filesystem::permissions(folder / "RO.DAT", std::filesystem::perms::owner_read);
    if (access((folder / "RO.DAT").c_str(), W_OK) == 0) {
        GTEST_SKIP() << "running as root: the permission bits do not hold";
    }
    EXPECT_EQ(open_error("RO.DAT", FileMode::output), 70);
}

TEST_F(Files, DeleteWithWildcards)
{
    for (const char* name : {"A.TMP", "B.TMP", "AB.TMP", "A.DAT", "[AB].TMP"}) {
        write_bytes(folder / name, "x");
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

    write_bytes(folder / "DIR.TMP" / "IN.DAT", "x");
    platform::delete_file("DIR.TMP\\*.DAT");
    EXPECT_EQ(take_error(session), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "DIR.TMP" / "IN.DAT"));
}

TEST_F(Files, AFileInUseIsNotDeleted)
{
    write_bytes(folder / "SCORES.DAT", "x");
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
    write_bytes(folder / "GAMES" / "VORPEX" / "SCORES.DAT", "x");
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

}  // namespace
