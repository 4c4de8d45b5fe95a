// The error report and the game thread's checks: Yes goes on with the next step,
// No ends the program, nothing acts while an error waits, a test whose
// evaluation raised the error holds, and the critical errors end the program.
#include "tests/runtime/death_test_folder.h"
#include "tests/runtime/routines.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/runtime/thread_allocations.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <new>
#include <thread>

#include "platform/driver_hooks.h"

namespace {

using namespace runtime_test;

// Keeps the whole report as the runtime hands it to the front end.
class KeepingDialogs : public platform::runtime::Dialogs {
public:
    std::vector<platform::runtime::ErrorReport> reports;
    bool answer = true;
    bool ask_to_continue(const platform::runtime::ErrorReport& report) override
    {
        reports.push_back(report);
        return answer;
    }
    void show_critical(const Text&, const Text&) override {}
};

class ErrorReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        routines::marks.clear();
        // Death tests start this program afresh: the headless driver runs threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(ErrorReport, YesGoesOnWithTheNextStepAndShowsTheLine)
{
    Session session;
    session.start(routines::raise_then_go_on);
    session.run_until_end();

    EXPECT_EQ(routines::marks, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(session.reports().size(), 1u);
    EXPECT_EQ(session.reports()[0].number, 53);
    EXPECT_EQ(session.reports()[0].step_line, routines::raising_line);
    EXPECT_EQ(session.reports()[0].message, "File not found");
}

TEST_F(ErrorReport, NoEndsTheProgramWithExitCodeZero)
{
    Options options;
    options.answer_yes = false;
    Session session(options);
    session.start(routines::raise_then_go_on);
    session.run_until_end();

    EXPECT_EQ(session.exit_code(), 0);
    EXPECT_EQ(routines::marks, (std::vector<int>{1}));
    EXPECT_EQ(session.reports().size(), 1u);
}

TEST_F(ErrorReport, CaptionAndTextOfTheBox)
{
    Session session;
    KeepingDialogs dialogs;
    platform::runtime::set_dialogs(&dialogs);
    session.call(routines::raise_then_go_on);
    ASSERT_EQ(dialogs.reports.size(), 1u);
    const auto& report = dialogs.reports[0];
    EXPECT_EQ(report.caption, "Unhandled Error #53");
    EXPECT_EQ(report.text, "Line:" + std::to_string(routines::raising_line) + "\nFile not found\nContinue?");

    platform::raise_error(1234);
    platform::check_events(77);
    EXPECT_EQ(dialogs.reports.back().caption, "Unhandled Error #1234");
    EXPECT_EQ(dialogs.reports.back().text, "Line:77\nUnprintable error\nContinue?");
}

TEST_F(ErrorReport, MessagesOfTheNumbers)
{
    const std::pair<int, const char*> cases[] = {
        {5, "Illegal function call"},  {6, "Overflow"},
        {9, "Subscript out of range"}, {52, "Bad file name or number"},
        {53, "File not found"},        {54, "Bad file mode"},
        {55, "File already open"},     {62, "Input past end of file"},
        {64, "Bad file name"},         {68, "Device unavailable"},
        {70, "Permission denied"},     {75, "Path/File access error"},
        {76, "Path not found"},        {258, "Invalid handle"},
        {1, "Unprintable error"},      {57, "Unprintable error"},
        {0, "Illegal function call"},  {-4, "Illegal function call"},
    };
    Session session;
    for (const auto& [number, message] : cases) {
        platform::raise_error(number);
        platform::check_events(0);
        ASSERT_FALSE(session.reports().empty());
        EXPECT_EQ(session.reports().back().message, message) << "error " << number;
        EXPECT_EQ(session.reports().back().number, number < 1 ? 5 : number) << "error " << number;
    }
}

TEST_F(ErrorReport, ASecondErrorBeforeTheReportIsDropped)
{
    Session session;
    platform::raise_error(53);
    platform::raise_error(9);
    EXPECT_EQ(take_error(session), 53);
    EXPECT_EQ(take_error(session), 0);
}

TEST_F(ErrorReport, NothingActsWhileAnErrorWaits)
{
    Session session;
    write_file(session.program_folder() / "A.DAT", "12\r\n");
    session.tap(Key::a);
    platform::raise_error(5);

    EXPECT_EQ(platform::read_key(), "");
    platform::open_file("A.DAT", platform::FileMode::input, 1);
    platform::delay_seconds(1);
    platform::run_program("A.DAT");
    const float drawn = platform::random_number();
    routines::entered_routine();

    EXPECT_EQ(session.elapsed_ms(), 0);
    EXPECT_EQ(drawn, 0.0F);
    EXPECT_TRUE(session.started_programs().empty());
    EXPECT_TRUE(routines::marks.empty());
    EXPECT_EQ(take_error(session), 5);
    EXPECT_EQ(session.reports().size(), 1u);

    // The key is still there, and no file was opened.
    EXPECT_EQ(platform::read_key(), "a");
    platform::input_number_field(1);
    EXPECT_EQ(take_error(session), 52);
}

TEST_F(ErrorReport, ATestWhoseEvaluationRaisedTheErrorHolds)
{
    Session session;
    session.start(routines::test_that_raises);
    session.run_until_end();
    EXPECT_EQ(routines::marks, (std::vector<int>{10, 11, 12}));
    ASSERT_EQ(session.reports().size(), 1u);
    EXPECT_EQ(session.reports()[0].number, 9);
    EXPECT_EQ(session.reports()[0].step_line, routines::test_line);
}

TEST_F(ErrorReport, ATestThatFailsWithoutAnErrorDoesNotHold)
{
    Session session;
    session.pause_key();  // raises the event flag, so the test goes through its check
    session.tap(Key::a);  // ends the pause
    session.call(routines::test_that_fails);
    EXPECT_EQ(routines::marks, (std::vector<int>{12}));
    EXPECT_TRUE(session.reports().empty());
}

TEST_F(ErrorReport, SubscriptCheck)
{
    Session session;
    EXPECT_EQ(platform::check_subscript(0, 6), 0);
    EXPECT_EQ(platform::check_subscript(5, 6), 5);
    EXPECT_EQ(take_error(session), 0);
    EXPECT_EQ(platform::check_subscript(6, 6), 0);
    EXPECT_EQ(take_error(session), 9);
    EXPECT_EQ(platform::check_subscript(-1, 6), 0);
    EXPECT_EQ(take_error(session), 9);
}

TEST_F(ErrorReport, EndProgramStopsTheGameAndClosesItsFiles)
{
    Session session;
    write_file(session.program_folder() / "OUT.TXT", "OLD\r\n");
    session.start([] {
        STEP(platform::open_file("OUT.TXT", platform::FileMode::output, 1));
        STEP(platform::print_to_file(1, "X", false, true));
        STEP(platform::end_program());
        STEP(routines::marks.push_back(1));
    });
    session.run_until_end();
    EXPECT_EQ(session.exit_code(), 0);
    EXPECT_TRUE(routines::marks.empty());
    // Closed: the number is free again. The rewrite that the stop cut short was
    // discarded, and the file holds what it held.
    platform::open_file("OUT.TXT", platform::FileMode::input, 1);
    EXPECT_EQ(take_error(session), 0);
    EXPECT_EQ(read_file(session.program_folder() / "OUT.TXT"), "OLD\r\n");
}

// A critical error ends the process at once after its box, which the headless
// driver writes to standard error, with exit code 0. Nothing after the failing
// step runs, and nothing else is said on standard error.
void run_on_the_game_thread(const DeathTestFolder& folder, void (*routine)())
{
    Session session(folder.options());
    session.start(routine);
    session.run_until_end();
    std::fprintf(stderr, "the game thread ended; marks: %zu\n", routines::marks.size());
}

// A routine for the game thread, named for the case that it makes.
struct RoutineCase {
    const char* label;
    void (*routine)();
};

TEST_F(ErrorReport, DivisionByZeroIsACriticalError)
{
    const DeathTestFolder folder;
    EXPECT_EXIT(run_on_the_game_thread(folder, routines::divide_by_zero), ::testing::ExitedWithCode(0),
                "^Critical Error: Division by zero\n$");
}

TEST_F(ErrorReport, AStackOverflowOnTheGameThreadIsACriticalError)
{
    const RoutineCase cases[] = {
        {"calls without end", routines::recurse_without_end},
#if defined(__x86_64__)
        // The fault lies below the stack, the stack pointer still inside it.
        {"a push at the stack's very end", routines::push_at_the_stacks_low_end},
#endif
    };
    for (const RoutineCase& c : cases) {
        SCOPED_TRACE(c.label);
        const DeathTestFolder folder;
        EXPECT_EXIT(run_on_the_game_thread(folder, c.routine), ::testing::ExitedWithCode(0),
                    "^Critical Error: Out of stack space\n$");
    }
}

// Through routines whose large frames are opened without touching each page
// (built without stack probes), the first fault lies far below the guard page.
TEST_F(ErrorReport, AStackOverflowThroughLargeFramesIsACriticalError)
{
    const RoutineCase cases[] = {
        {"frames of 64 KB", routines::recurse_through_large_frames},
        {"a frame reaching 4 MB below the stack", routines::open_a_frame_far_below_the_stack},
    };
    for (const RoutineCase& c : cases) {
        SCOPED_TRACE(c.label);
        const DeathTestFolder folder;
        EXPECT_EXIT(run_on_the_game_thread(folder, c.routine), ::testing::ExitedWithCode(0),
                    "^Critical Error: Out of stack space\n$");
    }
}

// The thread that reports a fault of the game thread takes no memory on its way
// to the box: the game thread may have stopped inside the allocator, holding it.
class BoxThatCountsAllocations final : public platform::runtime::Dialogs {
public:
    bool ask_to_continue(const platform::runtime::ErrorReport&) override { return false; }
    void show_critical(const Text&, const Text&) override
    {
        std::fprintf(stderr, "memory taken before the box: %d\n", runtime_test::allocations_on_this_thread());
    }
};

TEST_F(ErrorReport, TheThreadThatReportsAFaultTakesNoMemoryBeforeTheBox)
{
    static BoxThatCountsAllocations box;
    EXPECT_EXIT(
        {
            platform::runtime::set_dialogs(&box);
            platform::driver::start_game_thread(routines::divide_by_zero);
            std::this_thread::sleep_for(std::chrono::seconds(20));
            std::fprintf(stderr, "no box came within 20 s\n");
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "^memory taken before the box: 0\n$");
}

TEST_F(ErrorReport, MemoryExhaustedIsACriticalError)
{
    const DeathTestFolder folder;
    EXPECT_EXIT(run_on_the_game_thread(folder,
                                       [] {
                                           STEP(throw std::bad_alloc());
                                           STEP(routines::marks.push_back(1));
                                       }),
                ::testing::ExitedWithCode(0), "^Critical Error #1: Out of memory\n$");
}

TEST_F(ErrorReport, RaisedCriticalNumbersEndTheProgram)
{
    const struct {
        int number;
        const char* box;
    } cases[] = {
        {7, "^Critical Error #1: Out of memory\n$"},
        {11, "^Critical Error: Division by zero\n$"},
        {28, "^Critical Error: Out of stack space\n$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        static int number = 0;
        number = c.number;
        const DeathTestFolder folder;
        EXPECT_EXIT(
            {
                Session session(folder.options());
                session.call([] { platform::raise_error(number); });
                std::fprintf(stderr, "went on\n");
            },
            ::testing::ExitedWithCode(0), c.box);
    }
}

TEST_F(ErrorReport, ACriticalErrorDiscardsARewriteStillOpen)
{
    const DeathTestFolder death_test_folder;
    Session session(death_test_folder.options());
    const auto folder = session.program_folder();
    write_file(folder / "SCORES.DAT", "old\r\n");
    EXPECT_EXIT(
        {
            session.start([] {
                STEP(platform::open_file("SCORES.DAT", platform::FileMode::output, 1));
                STEP(platform::print_to_file(1, "new", false, true));
                routines::divide_by_zero();
            });
            session.run_until_end();
        },
        ::testing::ExitedWithCode(0), "Division by zero");
    EXPECT_EQ(read_file(folder / "SCORES.DAT"), "old\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

// A fault that is not the game's division or stack overflow, or that reaches
// another thread, takes its own course: the program does not end as after a
// critical error's box.
TEST_F(ErrorReport, OtherFaultsAreNoCriticalErrors)
{
    const RoutineCase cases[] = {
        {"a write through a null pointer", routines::write_through_null},
        {"SIGSEGV sent, not raised by the processor", routines::send_segmentation_fault},
        {"SIGFPE sent, not raised by the processor", routines::send_arithmetic_fault},
        {"a stray write just below the stack, from well inside it", routines::write_just_below_the_stack},
    };
    const auto not_as_after_a_box = [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const DeathTestFolder folder;
        EXPECT_EXIT(run_on_the_game_thread(folder, c.routine), not_as_after_a_box, "");
    }
    const DeathTestFolder folder;
    EXPECT_EXIT(
        {
            Session session(folder.options());
            session.start(routines::frame_loop);
            session.run_frames(1);
            routines::divide_by_zero();  // on this thread, beside the game thread
        },
        not_as_after_a_box, "");
}

}  // namespace
