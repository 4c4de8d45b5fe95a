// The two keyboard queues at their limits, the Pause key, and the retrace port.
#include "tests/runtime/routines.h"
#include "tests/runtime/runtime_fixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/display.h"
#include "platform/driver_hooks.h"

namespace {

using namespace runtime_test;
using platform::runtime::key_down;
using platform::runtime::key_up;

int read_scan_code()
{
    return platform::read_port(platform::PORT_KEYBOARD_DATA);
}

TEST(ScanCodePort, Gives129BeforeAnyByteAndTheLastByteAgainWhenEmpty)
{
    Session session;
    EXPECT_EQ(read_scan_code(), 129);
    EXPECT_EQ(read_scan_code(), 129);
    key_down(72, Text{'\0', 72});
    key_up(72);
    EXPECT_EQ(read_scan_code(), 72);
    EXPECT_EQ(read_scan_code(), 200);
    EXPECT_EQ(read_scan_code(), 200);
    EXPECT_EQ(read_scan_code(), 200);
}

TEST(ScanCodePort, AByteEqualToTheLastQueuedIsDropped)
{
    Session session;
    // A held key's auto-repeat: the make code again and again.
    key_down(75, Text{'\0', 75});
    key_down(75, Text{'\0', 75});
    key_down(75, Text{'\0', 75});
    key_down(77, Text{'\0', 77});
    key_down(75, Text{'\0', 75});
    EXPECT_EQ(read_scan_code(), 75);
    EXPECT_EQ(read_scan_code(), 77);
    EXPECT_EQ(read_scan_code(), 75);
    // Emptied: the same byte is queued again.
    key_down(75, Text{'\0', 75});
    EXPECT_EQ(read_scan_code(), 75);
    key_down(75, Text{'\0', 75});
    key_down(75, Text{'\0', 75});
    EXPECT_EQ(read_scan_code(), 75);
    EXPECT_EQ(read_scan_code(), 75);  // empty: the last byte again
}

TEST(ScanCodePort, Holds256BytesAndDropsTheOldest)
{
    Session session;
    // 300 bytes that never repeat their neighbour: 1, 2, 1, 2, ... as key-ups of 1..
    for (int i = 0; i < 300; ++i) {
        key_up(static_cast<std::uint8_t>(i % 100));
    }
    // The first 44 bytes are gone; the queue holds bytes 44 .. 299.
    for (int i = 44; i < 300; ++i) {
        ASSERT_EQ(read_scan_code(), 128 + i % 100) << "byte " << i;
    }
    EXPECT_EQ(read_scan_code(), 128 + 299 % 100);
}

TEST(KeyQueue, HoldsFifteenKeysAndLosesTheSixteenth)
{
    Session session;
    for (int i = 0; i < 16; ++i) {
        key_down(30, Text(1, static_cast<char>('a' + i)));
    }
    for (int i = 0; i < 15; ++i) {
        ASSERT_EQ(platform::read_key(), Text(1, static_cast<char>('a' + i))) << "key " << i;
    }
    EXPECT_EQ(platform::read_key(), "");
    // Room again after reading: the ring goes on round.
    for (int i = 0; i < 20; ++i) {
        key_down(30, "x");
        ASSERT_EQ(platform::read_key(), "x");
    }
}

TEST(KeyQueue, OneAndTwoByteEntriesAndKeysWithoutAnEntry)
{
    Session session;
    session.tap(Key::p);
    session.press(Key::left_shift);
    session.tap(Key::p);
    session.release(Key::left_shift);
    session.tap(Key::escape);
    session.tap(Key::enter);
    session.tap(Key::up);
    session.tap(Key::left);
    session.tap(Key::ctrl);
    session.tap(Key::right);
    session.tap(Key::down);

    const Text expected[] = {"p", "P", "\x1b", "\r", Text{'\0', 72}, Text{'\0', 75}, Text{'\0', 77}, Text{'\0', 80},
                             ""};
    for (const Text& entry : expected) {
        EXPECT_EQ(hex(platform::read_key()), hex(entry));
    }
    // The make codes came before the entries, the break codes after: Shift 42 and 170 too.
    const int codes[] = {25, 153, 42, 25, 153, 170, 1, 129, 28, 156, 72, 200, 75, 203, 29, 157, 77, 205, 80, 208};
    for (const int code : codes) {
        EXPECT_EQ(read_scan_code(), code);
    }
}

TEST(PauseKey, TheNextKeyEndsThePauseAndIsDroppedFromBothQueues)
{
    Session session;
    platform::runtime::pause_key();
    EXPECT_TRUE(platform::event_flag.load());
    session.press(Key::a);    // ends the pause, queued nowhere
    session.release(Key::a);  // the release still reaches the port
    session.tap(Key::b);
    EXPECT_EQ(read_scan_code(), 30 + 128);
    EXPECT_EQ(read_scan_code(), 48);
    EXPECT_EQ(platform::read_key(), "b");
    EXPECT_EQ(platform::read_key(), "");
}

TEST(PauseKey, HoldsTheGameAtItsNextCheck)
{
    routines::marks.clear();
    Session session;
    session.start(routines::frame_loop);
    session.run_frames(2);
    EXPECT_EQ(routines::marks, (std::vector<int>{1, 2}));

    session.pause_key();
    session.run_until_key_wait();  // the pause waits for a key
    const std::int64_t paused_at = session.elapsed_ms();
    EXPECT_EQ(routines::marks, (std::vector<int>{1, 2}));
    session.run_until_key_wait();  // still paused, ten milliseconds later
    EXPECT_EQ(session.elapsed_ms(), paused_at + 10);
    EXPECT_EQ(routines::marks, (std::vector<int>{1, 2}));

    session.tap(Key::space);
    session.run_frames(1);
    EXPECT_EQ(routines::marks, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(platform::read_key(), "");
    EXPECT_EQ(read_scan_code(), 57 + 128);
}

int read_display_status()
{
    return platform::read_port(platform::PORT_DISPLAY_STATUS);
}

// The virtual clock of the session moves only when something sleeps.
void sleep_ms(std::int64_t ms)
{
    platform::driver::clock().sleep_ms(ms);
}

TEST(RetracePort, ARetraceIsRememberedUntilTheNextRead)
{
    Session session;
    EXPECT_EQ(read_display_status(), 0);
    platform::display::raise_vertical_retrace();
    platform::display::raise_vertical_retrace();
    sleep_ms(5);  // the signal has long dropped; the memory of it stays
    EXPECT_EQ(read_display_status(), 8);
    EXPECT_EQ(read_display_status(), 0);
    EXPECT_EQ(read_display_status(), 0);
}

// The virtual display raises its retrace at 17, 34 and 50 ms; the signal stays up
// for 1430 us, so it reads as up in the millisecond of the retrace and in the
// next one, and has dropped two milliseconds after it, memory or no memory.
TEST(RetracePort, TheSignalStaysUpForTheVerticalBlank)
{
    Session session;
    const struct {
        std::int64_t sleep_ms;
        std::int64_t at_ms;
        int status;
    } reads[] = {
        {0, 0, 0},
        {17, 17, 8},  // raised: remembered and up
        {0, 17, 8},
        {1, 18, 8},  // the memory is gone, the signal is still up
        {1, 19, 0},
        {0, 19, 0},  // down
        {15, 34, 8},
        {1, 35, 8},
        {1, 36, 0},
        // A sleep that passes the retrace at 50 ms: remembered, but down by 52 ms.
        {16, 52, 8},
        {0, 52, 0},
    };
    for (const auto& read : reads) {
        sleep_ms(read.sleep_ms);
        ASSERT_EQ(session.elapsed_ms(), read.at_ms);
        EXPECT_EQ(read_display_status(), read.status) << "at " << read.at_ms << " ms";
    }
}

// In the program the signal is timed by the system clock, which must count the
// microseconds of its own milliseconds.
TEST(RetracePort, TheSystemClockCountsMicrosecondsOnItsMilliseconds)
{
    platform::runtime::Clock& system = platform::driver::clock();
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t before_ms = system.milliseconds();
        const std::int64_t us = system.microseconds();
        const std::int64_t after_ms = system.milliseconds();
        ASSERT_LE(before_ms, us / 1000);
        ASSERT_LE(us / 1000, after_ms);
    }
}

TEST(RetracePort, TheWaitEndsAtOnceAfterARetraceOrWhileItIsUpAndOtherwiseAtTheNext)
{
    Session session;
    platform::display::raise_vertical_retrace();
    platform::wait_port(platform::PORT_DISPLAY_STATUS, 8);
    EXPECT_EQ(session.elapsed_ms(), 0);
    // The memory is gone, but the signal is still up.
    platform::wait_port(platform::PORT_DISPLAY_STATUS, 8);
    EXPECT_EQ(session.elapsed_ms(), 0);

    // The virtual display raises its retrace at every 1/60 s: the next one at 17 ms.
    sleep_ms(2);
    platform::wait_port(platform::PORT_DISPLAY_STATUS, 8);
    EXPECT_EQ(session.elapsed_ms(), 17);
    sleep_ms(2);
    platform::wait_port(platform::PORT_DISPLAY_STATUS, 8);
    EXPECT_EQ(session.elapsed_ms(), 34);

    // With the XOR value 8 the wait ends once the signal has dropped.
    platform::wait_port(platform::PORT_DISPLAY_STATUS, 8, 8);
    EXPECT_EQ(session.elapsed_ms(), 36);
    EXPECT_EQ(take_error(session), 0);
}

TEST(RetracePort, WaitPortFailuresAndPortsNotServed)
{
    Session session;
    platform::wait_port(0x3DB, 8);  // served by nothing: returns at once
    EXPECT_EQ(session.elapsed_ms(), 0);
    const std::int64_t bad[][2] = {{65536, 8}, {-65537, 8}, {986, 65536}, {986, -32769}};
    for (const auto& [port, mask] : bad) {
        platform::wait_port(port, mask);
        EXPECT_EQ(take_error(session), 6) << port << " " << mask;
    }
    platform::wait_port(986, 8, 65536);
    EXPECT_EQ(take_error(session), 6);
    EXPECT_EQ(session.elapsed_ms(), 0);
}

TEST(RetracePort, ARequestToEndEndsTheWait)
{
    routines::marks.clear();
    Session session;
    session.start([] {
        // No check follows these waits: the wait itself must see the request.
        for (int wait = 0; wait < 100; ++wait) {
            platform::wait_port(platform::PORT_DISPLAY_STATUS, 8);
        }
        routines::marks.push_back(1);
    });
    session.request_end();
    session.run_until_end();
    EXPECT_TRUE(routines::marks.empty()) << "the waits went on to their retraces";
    EXPECT_EQ(session.elapsed_ms(), 0);
}

TEST(ReadKey, ARequestToEndStopsALoopWithoutChecks)
{
    routines::marks.clear();
    Session session;
    session.start([] {
        for (int pass = 0; pass < 100 && platform::read_key().empty(); ++pass) {
        }
        routines::marks.push_back(1);
    });
    session.run_until_key_wait();
    session.request_end();
    session.run_until_end();
    EXPECT_TRUE(routines::marks.empty()) << "the loop went on after the request";
}

TEST(ReadKey, AGameWaitingForKeysTakesThemInOrder)
{
    routines::marks.clear();
    Session session;
    session.start(routines::read_keys_until_enter);
    session.run_until_key_wait();
    session.type("Ab");
    session.tap(Key::up);
    session.run_until_key_wait();
    EXPECT_EQ(routines::marks, (std::vector<int>{'A', 'b', 0}));
    session.tap(Key::enter);
    session.run_until_end();
    EXPECT_EQ(routines::marks, (std::vector<int>{'A', 'b', 0, 13}));
}

// Which read_key calls idle. Each case runs on a fresh machine, one letter a step:
//   r  read_key          k  a key pressed (make code and entry)
//   u  a key released (a scan code alone, another key each time)
//   p  a read of &H60    d  delay_seconds(0.02), as each frame waits
//   P  the Pause key
TEST(ReadKey, OnlyALoopThatKeepsFindingTheQueueEmptyIdles)
{
    struct Case {
        const char* what;
        const char* steps;
        int idle_waits;
    };
    const Case cases[] = {
        {"a frame's pass and its drain", "rr", 0},
        {"the third empty call in a row", "rrr", 1},
        {"a waiting screen's loop", "rrrrrrr", 5},
        {"frames of play: two calls between their delays", "rrdrrdrrdrrdrr", 0},
        {"a frame that takes a key in its pass", "krrdkrrdkrr", 0},
        {"a key taken counts afresh", "rrkrrr", 0},
        {"and the loop after it idles again", "rrkrrrr", 1},
        {"a scan code taken counts afresh", "uuuurprprprp", 0},
        {"the port's last byte given again does not", "urprprprp", 1},
        {"the scan codes run out in the first picture's wait", "uurprprprprprp", 2},
        {"the Pause key: its check comes first", "rrPrr", 0},
    };
    for (const Case& c : cases) {
        Session session;
        std::uint8_t released = 2;
        for (const char* step = c.steps; *step != 0; ++step) {
            switch (*step) {
            case 'r': platform::read_key(); break;
            case 'k': key_down(30, "a"); break;
            case 'u': key_up(released++); break;
            case 'p': read_scan_code(); break;
            case 'd': platform::delay_seconds(0.02); break;
            case 'P': platform::runtime::pause_key(); break;
            default: FAIL() << "no step " << *step;
            }
        }
        EXPECT_EQ(session.idle_waits(), c.idle_waits) << c.what << ": " << c.steps;
    }
}

// A clock whose idle wait ends only when the keyboard notifies it. Should nothing
// notify it, a guard of ten seconds ends the wait and the test fails.
class NotifiedOnlyClock final : public platform::runtime::Clock {
public:
    std::atomic<int> idle_waits{0};
    std::atomic<bool> guard_ran_out{false};
    std::int64_t milliseconds() override { return 0; }
    std::int64_t time_of_day_ms() override { return 0; }
    void sleep_ms(std::int64_t /*ms*/) override {}
    void yield() override {}
    void idle_ms(std::unique_lock<std::mutex>& lock, std::condition_variable& woken, std::int64_t /*ms*/) override
    {
        idle_waits.fetch_add(1);
        if (woken.wait_for(lock, std::chrono::seconds(10)) == std::cv_status::timeout) {
            guard_ran_out.store(true);
        }
    }
};

TEST(ReadKey, AKeyThePauseKeyAndARequestToEndEachEndTheIdleWait)
{
    struct Case {
        const char* what;
        void (*act)();
        const char* key;  // what the loop's last read_key gave
        bool stopped;     // the loop was stopped by the request to end
    };
    const Case cases[] = {
        {"a key", [] { key_down(30, "a"); }, "a", false},
        {"the Pause key", [] { platform::runtime::pause_key(); }, "", false},
        {"a request to end", [] { platform::runtime::request_end(); }, "", true},
    };
    for (const Case& c : cases) {
        Session session;
        NotifiedOnlyClock clock;
        platform::runtime::set_clock(&clock);
        Text key;
        bool returned = false;
        // A waiting screen's loop, on a thread of its own: it ends at a key or at
        // the event flag, which the game's next check would see.
        std::thread game([&] {
            returned = platform::driver::run_stoppable([&] {
                do {
                    key = platform::read_key();
                } while (key.empty() && !platform::event_flag.load());
            });
        });
        while (clock.idle_waits.load() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The loop holds the keyboard until its wait lets go, so this comes while it waits.
        c.act();
        game.join();
        platform::runtime::set_clock(nullptr);
        EXPECT_FALSE(clock.guard_ran_out.load()) << c.what << " did not end the wait";
        EXPECT_EQ(hex(key), hex(c.key)) << c.what;
        EXPECT_EQ(returned, !c.stopped) << c.what;
    }
}

}  // namespace
