// The end of the program where the game thread waits on something outside the
// machine: a pipe that nobody writes or reads, or a call of the system that never
// returns. A request to end (the window closed, Ctrl+Break) ends the program all
// the same, and what a rewrite had begun is taken back.
#include "tests/runtime/death_test_folder.h"
#include "tests/runtime/runtime_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <thread>

#include "platform/driver_hooks.h"

namespace {

using namespace runtime_test;
using platform::FileMode;
namespace fs = std::filesystem;

std::atomic<bool> read_returned{false};
std::atomic<bool> held{false};

class TheEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        read_returned.store(false);
        held.store(false);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

// The pipe is open at both ends and nothing comes: the read waits, and the
// request to end stops it there.
TEST_F(TheEnd, ARequestToEndStopsAReadOfAPipeThatNobodyWrites)
{
    Session session;
    const fs::path pipe_path = session.program_folder() / "SCORES.DAT";
    ASSERT_EQ(mkfifo(pipe_path.c_str(), 0644), 0);
    session.start([] {
        STEP(platform::open_file("SCORES.DAT", FileMode::input, 1));
        Text name;
        STEP(platform::input_text_field(1, name));
        read_returned.store(true);
    });
    int writer = -1;
    std::jthread other_program([&] {
        // The open returns once the game has the pipe open for reading.
        writer = open(pipe_path.c_str(), O_WRONLY);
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
// program has gone fails with 75, and the game goes on.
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
        const int reader = open(pipe_path.c_str(), O_RDONLY);
        char bytes[16] = {};
        while (got.size() < 5) {
            const ssize_t count = read(reader, bytes, sizeof bytes);
            if (count <= 0) {
                break;
            }
            got.append(bytes, static_cast<std::size_t>(count));
        }
        while (!first_written.load()) {
            std::this_thread::yield();
        }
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
// end of the program waits for it about a second, then ends the process itself
// with exit code 0, and the rewrite that was open leaves the old table whole.
TEST_F(TheEnd, AGameThreadThatNoCheckReachesIsLeftBehindAndTheOldTableStays)
{
    const DeathTestFolder folder;
    write_file(folder.path() / "SCORES.DAT", "old\r\n");
    EXPECT_EXIT(
        {
            fs::current_path(folder.path());
            alarm(30);  // a program that waits for ever fails the test, if late
            platform::driver::start_game_thread([] {
                STEP(platform::open_file("SCORES.DAT", FileMode::output, 1));
                STEP(platform::print_to_file(1, "new", false, true));
                held.store(true);
                for (;;) {
                    pause();  // as a call of the system that never returns
                }
            });
            while (!held.load()) {
                std::this_thread::yield();
            }
            platform::runtime::request_end();
            const int exit_code = platform::runtime::finish();
            std::fprintf(stderr, "finish returned %d\n", exit_code);
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "^$");
    EXPECT_EQ(read_file(folder.path() / "SCORES.DAT"), "old\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

}  // namespace
