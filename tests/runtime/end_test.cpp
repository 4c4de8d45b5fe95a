// The end of the program where the game thread waits on something outside the
// machine (a pipe that nobody writes or reads, a file without end, the lock of a
// table that another copy of the game holds, a call of the system that never
// returns) or has been stopped by a critical error wherever it stood. A request
// to end (the window closed, Ctrl+Break) ends the program all the same, and what
// a rewrite had begun is taken back.
#include "tests/runtime/death_test_folder.h"
#include "tests/runtime/routines.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/support/endless_read.h"
#include "tests/support/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "platform/driver_hooks.h"

namespace {

using namespace runtime_test;
using namespace std::chrono_literals;
using platform::FileMode;
namespace fs = std::filesystem;

// In a death test's process: a wait that would last for ever becomes a failure
// that names what it waited for.
void await(const char* what, const std::function<bool()>& come, std::chrono::seconds limit = 20s)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!come()) {
        if (std::chrono::steady_clock::now() >= until) {
            std::fprintf(stderr, "waited %lld s for %s\n", static_cast<long long>(limit.count()), what);
            std::_Exit(1);
        }
        std::this_thread::sleep_for(1ms);
    }
}

// Runs `act` on a thread of its own, as the keyboard thread or the window runs
// it, and waits for it to return.
void await_return(const char* what, void (*act)())
{
    std::atomic<bool> returned{false};
    std::thread actor([&] {
        act();
        returned.store(true);
    });
    await(what, [&] { return returned.load(); }, 10s);
    actor.join();
}

// In a death test's process, once the program has been asked to end: the end as
// the window's front end makes it, which comes at the latest a second after the
// request, and so within five. finish returns once the game thread has stopped,
// and the front end returns its exit code from main; this end says so on
// standard error, where the end of a game thread left behind says nothing.
[[noreturn]] void end_as_the_front_end_does()
{
    std::thread([] { await("the end of the program after the request to end", [] { return false; }, 5s); }).detach();
    const int exit_code = platform::runtime::finish();
    std::fprintf(stderr, "finish returned %d\n", exit_code);
    std::_Exit(exit_code);
}

std::atomic<bool> read_returned{false};
std::atomic<bool> held{false};
// The game thread, once it is about to wait on a pipe.
std::atomic<pid_t> waiting_thread{0};
// What the process had read when the game thread began to read the table (-1:
// not yet).
std::atomic<std::int64_t> read_before_the_table{-1};

class TheEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        read_returned.store(false);
        held.store(false);
        waiting_thread.store(0);
        read_before_the_table.store(-1);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

// True once `come` holds, within 20 s; otherwise the test fails, naming `what`.
bool seen(const char* what, const std::function<bool()>& come)
{
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!come()) {
        if (std::chrono::steady_clock::now() >= until) {
            ADD_FAILURE() << "waited 20 s for " << what;
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The thread of this program is asleep in a call of the system, as /proc shows
// it: a state of S after its name.
bool asleep(pid_t thread)
{
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(status, line);
    const std::size_t end_of_name = line.rfind(')');
    return end_of_name != std::string::npos && end_of_name + 2 < line.size() && line[end_of_name + 2] == 'S';
}

// The game thread has come to its wait on a pipe and sleeps in it.
bool seen_waiting(const char* what)
{
    return seen(what, [] { return waiting_thread.load() != 0 && asleep(waiting_thread.load()); });
}

// The pipe is open at both ends and nothing comes: the read waits, and the
// request to end stops it there. The request comes once the game thread is
// seen waiting in the read, so that a read that waits for ever is caught.
TEST_F(TheEnd, ARequestToEndStopsAReadOfAPipeThatNobodyWrites)
{
    Session session;
    const fs::path pipe_path = session.program_folder() / "SCORES.DAT";
    ASSERT_EQ(mkfifo(pipe_path.c_str(), 0644), 0);
    session.start([] {
        STEP(platform::open_file("SCORES.DAT", FileMode::input, 1));
        Text name;
        STEP(waiting_thread.store(gettid()));
        STEP(platform::input_text_field(1, name));
        read_returned.store(true);
    });
    int writer = -1;
    std::jthread other_program([&] {
        // Without blocking: the open goes through once the game has the pipe
        // open for reading.
        seen("the game to open the pipe for reading", [&] {
            writer = open(pipe_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer >= 0;
        });
        seen_waiting("the game thread to wait in its read of the pipe");
        session.request_end();
    });
    session.run_until_end();
    other_program.join();
    EXPECT_TRUE(session.ended());
    EXPECT_EQ(session.exit_code(), 0);
    EXPECT_FALSE(read_returned.load());
    close(writer);
}

// A pipe that no program has written yet has not ended: its reads wait for the
// bytes, and the end comes when its writer closes it.
TEST_F(TheEnd, APipeIsReadAsItsWriterWritesIt)
{
    Session session;
    const fs::path pipe_path = session.program_folder() / "SCORES.DAT";
    ASSERT_EQ(mkfifo(pipe_path.c_str(), 0644), 0);
    static std::atomic<bool> opened{false};
    static Text name;
    static float points = 0;
    opened.store(false);
    session.start([] {
        STEP(platform::open_file("SCORES.DAT", FileMode::input, 1));
        opened.store(true);
        STEP(platform::input_text_field(1, name));
        STEP(points = platform::input_number_field(1));
        STEP(platform::input_text_field(1, name));  // the writer has gone: 62
        STEP(platform::close_files());
    });
    std::jthread other_program([&] {
        while (!opened.load()) {
            std::this_thread::yield();
        }
        // A game that has already gone must not end this program through SIGPIPE.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        // Without blocking: a game that has closed the pipe again has no reader
        // left, and the writer gives up.
        int writer = -1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (writer < 0 && std::chrono::steady_clock::now() < until) {
            writer = open(pipe_path.c_str(), O_WRONLY | O_NONBLOCK);
            std::this_thread::yield();
        }
        const std::string bytes = "JARP\r\n 57 \r\n";
        EXPECT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(writer);
    });
    session.run_until_end();
    other_program.join();
    EXPECT_EQ(points, 57);
    EXPECT_EQ(name, "");
    ASSERT_EQ(session.reports().size(), 1u);
    EXPECT_EQ(session.reports()[0].number, 62);
}

// Output to a pipe waits for a program that reads it; a write after that
// program has gone fails with 75, and the game goes on. The reader comes once
// the game thread is seen waiting in its open, and neither its open nor its
// reads wait, so that an open that does not wait fails the test.
TEST_F(TheEnd, APipeForOutputWaitsForItsReaderAndAGoneReaderIsAFailedWrite)
{
    Session session;
    const fs::path pipe_path = session.program_folder() / "OUT.PIP";
    ASSERT_EQ(mkfifo(pipe_path.c_str(), 0644), 0);
    static std::atomic<bool> first_written{false};
    static std::atomic<bool> reader_gone{false};
    first_written.store(false);
    reader_gone.store(false);
    session.start([] {
        STEP(waiting_thread.store(gettid()));
        STEP(platform::open_file("OUT.PIP", FileMode::output, 1));
        STEP(platform::print_to_file(1, "abc", false, true));
        first_written.store(true);
        while (!reader_gone.load()) {
            std::this_thread::yield();
        }
        STEP(platform::print_to_file(1, "def", false, true));
        STEP(platform::close_files());
        read_returned.store(true);
    });
    std::string got;
    std::jthread other_program([&] {
        seen_waiting("the game thread to wait for a reader in its open of the pipe");
        const int reader = open(pipe_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        seen("the game's first line through the pipe", [&] {
            char bytes[16] = {};
            const ssize_t count = read(reader, bytes, sizeof bytes);
            if (count > 0) {
                got.append(bytes, static_cast<std::size_t>(count));
            }
            return got.size() >= 5;
        });
        seen("the game's first write to end", [] { return first_written.load(); });
        close(reader);
        reader_gone.store(true);
    });
    session.run_until_end();
    other_program.join();
    EXPECT_EQ(got, "abc\r\n");
    EXPECT_TRUE(read_returned.load());  // the program lived on past the failed write
    ASSERT_EQ(session.reports().size(), 1u);
    EXPECT_EQ(session.reports()[0].number, 75);
}

// The game thread is held in a call of the system that no request reaches: the
// end of the program waits for it a second from the request, then ends the
// process itself with exit code 0, and the rewrite that was open leaves the old
// table whole.
TEST_F(TheEnd, AGameThreadThatNoCheckReachesIsLeftBehindAndTheOldTableStays)
{
    // After more rewrites than the end keeps places for, each of which has given
    // its place back, the one still open is taken back all the same.
    for (const int rewrites_before : {0, 17}) {
        SCOPED_TRACE(std::to_string(rewrites_before) + " rewrites before");
        const DeathTestFolder folder;
        write_file(folder.path() / "SCORES.DAT", "old\r\n");
        EXPECT_EXIT(
            {
                fs::current_path(folder.path());
                platform::driver::start_game_thread([rewrites_before] {
                    for (int rewrite = 1; rewrite <= rewrites_before; ++rewrite) {
                        STEP(platform::open_file("SCORES.DAT", FileMode::output, 1));
                        STEP(platform::print_to_file(1, "old", false, true));
                        STEP(platform::close_files());
                    }
                    STEP(platform::open_file("SCORES.DAT", FileMode::output, 1));
                    STEP(platform::print_to_file(1, "new", false, true));
                    held.store(true);
                    for (;;) {
                        pause();  // as a call of the system that never returns
                    }
                });
                await("the game thread to be held", [] { return held.load(); });
                platform::runtime::request_end();
                end_as_the_front_end_does();
            },
            ::testing::ExitedWithCode(0), "^$");
        EXPECT_EQ(read_file(folder.path() / "SCORES.DAT"), "old\r\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    }
}

// The folder's files as the end of the program may change them: each name with
// its size and links, and the bytes of a file of less than a mebibyte, or else
// the room that it takes on the disk, which a write to a file without any would
// change.
std::string folder_state(const fs::path& folder)
{
    std::string state;
    for (const std::string& name : test_support::folder_names(folder)) {
        const fs::path path = folder / name;
        struct stat status{};
        if (lstat(path.c_str(), &status) != 0) {
            state += name + ": gone\n";
            continue;
        }
        state +=
            name + ": " + std::to_string(status.st_size) + " bytes, " + std::to_string(status.st_nlink) + " links, ";
        state += status.st_size < (1 << 20) ? "\"" + read_file(path) + "\"\n"
                                            : std::to_string(status.st_blocks) + " blocks\n";
    }
    return state;
}

// A death test's process runs the test again from its start and makes each
// table once more in the folder it is handed: each table is made in an empty
// folder.
void empty_folder(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        fs::remove_all(entry.path());
    }
}

// Where the game thread is when the end is requested, and how the end comes.
struct WaitAtTheEnd {
    const char* what;
    void (*make_table)(const fs::path& folder);
    void (*game)();
    // What the test waits for before it requests the end, and the sight of the
    // game thread there.
    const char* seen_there;
    bool (*there)();
    // Requests go on coming every 100 ms after the first, as a player who keeps
    // pressing Ctrl+Break makes them.
    bool requests_keep_coming;
    // The game thread stops at a check, and finish returns; or it is held where
    // none reaches it, and is left behind.
    bool stops_at_a_check;
};

// A table of 1 TiB of zeros, as a regular file holds them without a block on
// the disk: the first name keeps 32,767 of them, and the score after it skips
// the rest, 4096 bytes a read, for far longer than the second of the end.
constexpr std::uintmax_t zeros_without_end = std::uintmax_t{1} << 40;
// Read beyond the table's first name: the score's skip is under way.
constexpr std::int64_t read_into_the_skip = 64 << 20;

const WaitAtTheEnd waits_at_the_end[] = {
    {"the skip of a large regular file",
     [](const fs::path& folder) {
         empty_folder(folder);
         write_file(folder / "SCORES.DAT", "");
         fs::resize_file(folder / "SCORES.DAT", zeros_without_end);
     },
     [] {
         read_before_the_table.store(test_support::bytes_read_by_process());
         STEP(platform::open_file("SCORES.DAT", FileMode::input, 1));
         Text name;
         STEP(platform::input_text_field(1, name));
         STEP(platform::input_number_field(1));
         std::fputs("the read of the table came to an end\n", stderr);
     },
     "the game thread to skip the zeros after the first name",
     [] {
         const std::int64_t before = read_before_the_table.load();
         return before >= 0 && test_support::bytes_read_by_process() - before >= read_into_the_skip;
     },
     false, true},
    {"the close's wait for the lock of a table written in place",
     [](const fs::path& folder) {
         empty_folder(folder);
         write_file(folder / "SCORES.DAT", "old\r\n");
         fs::create_hard_link(folder / "SCORES.DAT", folder / "OTHER.DAT");
     },
     [] {
         // Another copy of the game holds the table's lock, through an open file
         // description of its own, while it writes the table.
         const int other_copy = open("SCORES.DAT", O_RDONLY | O_CLOEXEC);
         if (other_copy < 0 || flock(other_copy, LOCK_EX) != 0) {
             std::fputs("no lock for the other copy\n", stderr);
             return;
         }
         STEP(platform::open_file("SCORES.DAT", FileMode::output, 1));
         STEP(platform::print_to_file(1, "new", false, true));
         STEP(waiting_thread.store(gettid()));
         STEP(platform::close_files());
         std::fputs("the close went through\n", stderr);
     },
     "the game thread to wait for the table's lock in its close",
     [] { return waiting_thread.load() != 0 && asleep(waiting_thread.load()); }, false, true},
    {"a call of the system that no request reaches, with requests that keep coming",
     [](const fs::path& folder) {
         empty_folder(folder);
         write_file(folder / "SCORES.DAT", "old\r\n");
     },
     [] {
         STEP(platform::open_file("SCORES.DAT", FileMode::output, 1));
         STEP(platform::print_to_file(1, "new", false, true));
         held.store(true);
         for (;;) {
             pause();  // as a call of the system that never returns
         }
     },
     "the game thread to be held", [] { return held.load(); }, true, false},
};

// Wherever the game thread waits, the program ends with exit code 0 at the
// latest a second after the first request to end, which five seconds allow for,
// and the table is as it was: a skip through a large regular file stops between
// two buffers, the close's wait for the lock of a table that another copy holds
// stops there and writes nothing, and a game thread that no check reaches is
// left behind a second after the first request, however many come after it.
TEST_F(TheEnd, TheEndComesWithinTheSecondOfTheFirstRequestAndTheTableStaysAsItWas)
{
    for (const WaitAtTheEnd& wait : waits_at_the_end) {
        SCOPED_TRACE(wait.what);
        const DeathTestFolder folder;
        wait.make_table(folder.path());
        const std::string before = folder_state(folder.path());
        EXPECT_EXIT(
            {
                fs::current_path(folder.path());
                platform::driver::start_game_thread(wait.game);
                await(wait.seen_there, wait.there);
                platform::runtime::request_end();
                if (wait.requests_keep_coming) {
                    std::thread([] {
                        for (;;) {
                            std::this_thread::sleep_for(100ms);
                            platform::runtime::request_end();
                        }
                    }).detach();
                }
                end_as_the_front_end_does();
            },
            ::testing::ExitedWithCode(0), wait.stops_at_a_check ? "^finish returned 0\n$" : "^$");
        EXPECT_EQ(folder_state(folder.path()), before);
    }
}

// read_key idles with the keyboard's lock held until its wait lets it go; this
// clock, on which the wait is made, faults the game thread there, as a stack
// overflow may strike in the middle of the wait.
class ClockThatFaultsInTheKeyWait final : public platform::runtime::Clock {
public:
    void (*fault)() = nullptr;
    std::int64_t milliseconds() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    std::int64_t time_of_day_ms() override { return 0; }
    void sleep_ms(std::int64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void yield() override {}
    void idle_ms(std::unique_lock<std::mutex>& lock, std::condition_variable& woken, std::int64_t ms) override
    {
        if (platform::driver::on_game_thread()) {
            fault();
        }
        woken.wait_for(lock, std::chrono::milliseconds(ms));
    }
};

// The critical box as the window keeps it: up until OK, or for ever. Its caption
// and message go to standard error, as the headless session writes them.
std::atomic<bool> critical_box_up{false};
std::atomic<bool> ok_pressed{false};
class CriticalBoxUntilOk final : public platform::runtime::Dialogs {
public:
    bool ask_to_continue(const platform::runtime::ErrorReport&) override { return false; }
    void show_critical(const Text& caption, const Text& message) override
    {
        char line[256];
        const int length = std::snprintf(line, sizeof line, "%s: %s\n", caption.c_str(), message.c_str());
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, static_cast<std::size_t>(length));
        critical_box_up.store(true);
        while (!ok_pressed.load()) {
            std::this_thread::sleep_for(10ms);
        }
    }
};

ClockThatFaultsInTheKeyWait faulting_clock;
CriticalBoxUntilOk critical_box;

// What the keyboard thread and the window do while the box is up.
struct Act {
    const char* what;
    void (*act)();
};
const Act acts_beside_the_box[] = {
    {"a key's release", [] { platform::runtime::key_up(30); }},
    {"a key's press", [] { platform::runtime::key_down(30, "a"); }},
    {"the Pause key", platform::runtime::pause_key},
    {"the request to end", platform::runtime::request_end},
};

// In a death test's process: the game thread faults in read_key's wait, the keys
// and the request to end come while the box is up, and then OK is pressed or
// the window closed, the box with it.
void fault_in_the_key_wait(void (*fault)(), bool ok)
{
    faulting_clock.fault = fault;
    platform::runtime::set_clock(&faulting_clock);
    platform::runtime::set_dialogs(&critical_box);
    platform::driver::start_game_thread([] {
        for (;;) {
            platform::read_key();
        }
    });
    await("the critical box", [] { return critical_box_up.load(); });
    for (const Act& act : acts_beside_the_box) {
        await_return(act.what, act.act);
    }
    if (ok) {
        ok_pressed.store(true);
        await("the end of the program after OK", [] { return false; });
    }
    // The window has gone, and the request is made: the front end ends the
    // program, which the box no longer does.
    end_as_the_front_end_does();
}

// Whatever lock of the keyboard the game thread held when a critical error
// stopped it, the keys and the request to end go through at once, and the
// program ends with exit code 0: after OK, or without the box at the latest a
// second after the request, which five seconds allow for.
TEST_F(TheEnd, ACriticalFaultInTheKeyWaitHoldsUpNeitherTheKeysNorTheEnd)
{
    struct Fault {
        const char* what;
        void (*fault)();
        const char* box;
    };
    const Fault faults[] = {
        {"a division by zero", routines::divide_by_zero, "^Critical Error: Division by zero\n$"},
        {"a stack overflow", routines::recurse_without_end, "^Critical Error: Out of stack space\n$"},
    };
    for (const Fault& fault : faults) {
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(std::string(fault.what) + (ok ? ", then OK" : ", then the window closed"));
            EXPECT_EXIT(fault_in_the_key_wait(fault.fault, ok), ::testing::ExitedWithCode(0), fault.box);
        }
    }
}

}  // namespace
