// Texts, the command line, the program's folder and the start of programs.
#include "tests/runtime/routines.h"
#include "tests/runtime/runtime_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/driver_hooks.h"

namespace {

using namespace runtime_test;

TEST(Texts, UpperCaseCharStringEqualityAndJoining)
{
    Session session;
    // Only the ASCII letters a to z change: '{', '}', '`' and '@' lie just outside that range and
    // stay, as do the multi-byte Ä and ö.
    EXPECT_EQ(platform::upper_case("vumo Äö{z}`a@"), "VUMO Äö{Z}`A@");
    EXPECT_EQ(platform::upper_case("\x84\x94\x86"), "\x84\x94\x86");  // ä ö å stay
    EXPECT_EQ(platform::upper_case(""), "");

    EXPECT_EQ(platform::char_string(13), "\r");
    EXPECT_EQ(platform::char_string(0), Text(1, '\0'));
    EXPECT_EQ(platform::char_string(255), "\xff");
    EXPECT_EQ(take_error(session), 0);
    // Codes outside 0 to 255 give an empty text and raise error 5. take_error reads and clears it
    // each time, so every code is checked on its own.
    for (const int code : {-1, 256, 1000}) {
        EXPECT_EQ(platform::char_string(code), "") << code;
        EXPECT_EQ(take_error(session), 5) << code;
    }

    // The comparison is exact: case and trailing blanks count. A two-byte key entry (NUL, 72)
    // equals neither "H" nor a lone NUL, so both the length and every byte must match.
    EXPECT_TRUE(platform::strings_equal("", ""));
    EXPECT_TRUE(platform::strings_equal("VUMO", "VUMO"));
    EXPECT_FALSE(platform::strings_equal("vumo", "VUMO"));
    EXPECT_FALSE(platform::strings_equal("VUMO ", "VUMO"));
    EXPECT_FALSE(platform::strings_equal(Text{'\0', 72}, "H"));
    EXPECT_FALSE(platform::strings_equal(Text{'\0', 72}, Text(1, '\0')));

    EXPECT_EQ(platform::concat_strings("AB", "CD"), "ABCD");
    EXPECT_EQ(platform::concat_strings("", "CD"), "CD");
    EXPECT_EQ(platform::concat_strings("AB", ""), "AB");
}

TEST(CommandLine, TheArgumentsJoinedByBlanks)
{
    {
        Session session;
        EXPECT_EQ(platform::command_line(), "");
    }
    // The arguments are joined by one blank each, so the empty last one leaves a trailing blank:
    // "VIRBLE" + " " + "two words" + " " + "".
    Options options;
    options.arguments = {"VIRBLE", "two words", ""};
    Session session(options);
    EXPECT_EQ(platform::command_line(), "VIRBLE two words ");
}

TEST(ProgramFolder, TheExecutablesFolderBecomesTheCurrentFolder)
{
    Session session;
    platform::runtime::enter_program_folder();
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical("/proc/self/exe").parent_path());
}

TEST(RunProgram, AStartedProgramEndsThisOne)
{
    routines::marks.clear();
    Session session;
    // The executable is put in the program folder so that run_program finds it. Starting it ends
    // the game with exit code 0, so the second STEP never runs and marks stays empty.
    create_own_executable(session.program_folder());
    session.start([] {
        STEP(platform::run_program(own_executable));
        STEP(routines::marks.push_back(1));
    });
    session.run_until_end();
    EXPECT_EQ(session.exit_code(), 0);
    EXPECT_EQ(session.started_programs(), (std::vector<std::string>{own_executable}));
    EXPECT_TRUE(routines::marks.empty());
    EXPECT_TRUE(session.reports().empty());
}

TEST(RunProgram, AMissingProgramIsError53AndTheGameGoesOn)
{
    routines::marks.clear();
    Session session;
    // No executable was created here, so the start fails with one report of 53, and the next step
    // still runs.
    session.start([] {
        STEP(platform::run_program(own_executable));
        STEP(routines::marks.push_back(1));
    });
    session.run_until_end();
    ASSERT_EQ(session.reports().size(), 1u);
    EXPECT_EQ(session.reports()[0].number, 53);
    EXPECT_EQ(routines::marks, (std::vector<int>{1}));
}

TEST(RunProgram, SlashesAreFolderSeparators)
{
    Session session;
    std::filesystem::create_directory(session.program_folder() / "BIN");
    write_file(session.program_folder() / "BIN" / "GAME.EXE", "");
    // call gives false because the started program ended the game; the slash in the name still
    // found BIN/GAME.EXE.
    EXPECT_FALSE(session.call([] { platform::run_program("BIN/GAME.EXE"); }));
    EXPECT_TRUE(session.ended());
    EXPECT_EQ(take_error(session), 0);
}

TEST(RunProgram, StartsARealProcessWithoutArguments)
{
    Session session;
    platform::driver::set_program_starter(nullptr);  // posix_spawn, as the game does
    const auto folder = session.program_folder();
    // The script writes its argument count beside itself; "0\n" there shows that the program was
    // started with no arguments.
    write_file(folder / "START.SH", "#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/STARTED.TXT\"\n");
    chmod((folder / "START.SH").c_str(), 0755);
    write_file(folder / "PLAIN.TXT", "not a program");

    // A file that cannot be run is error 53, and call gives true because the game goes on.
    EXPECT_TRUE(session.call([] { platform::run_program("PLAIN.TXT"); }));
    EXPECT_EQ(take_error(session), 53);

    EXPECT_FALSE(session.call([] { platform::run_program("START.SH"); }));
    EXPECT_TRUE(session.ended());
    // The started process runs apart from the test, so its file is polled for up to ten seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (read_file(folder / "STARTED.TXT").empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(read_file(folder / "STARTED.TXT"), "0\n");
}

}  // namespace
