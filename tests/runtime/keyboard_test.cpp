// The two keyboard queues at their limits, the Pause key, and the retrace port.
#include "tests/runtime/runtime_fixture.h"
#include "tests/runtime/routines.h"

#include "platform/display.h"
#include "platform/machine/internal.h"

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

    const Text expected[] = {"p", "P", "\x1b", "\r", Text{'\0', 72}, Text{'\0', 75}, Text{'\0', 77},
                             Text{'\0', 80}, ""};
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
    session.press(Key::a);  // ends the pause, queued nowhere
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

TEST(RetracePort, ARetraceIsRememberedUntilTheNextRead)
{
    Session session;
    EXPECT_EQ(platform::read_port(platform::PORT_DISPLAY_STATUS), 0);
    platform::display::raise_vertical_retrace();
    platform::display::raise_vertical_retrace();
    EXPECT_EQ(platform::read_port(platform::PORT_DISPLAY_STATUS), 8);
    EXPECT_EQ(platform::read_port(platform::PORT_DISPLAY_STATUS), 0);
}

TEST(RetracePort, TheWaitEndsAtOnceAfterARetraceAndOtherwiseAtTheNext)
{
    Session session;
    platform::display::raise_vertical_retrace();
    platform::wait_port(platform::PORT_DISPLAY_STATUS, 8);
    EXPECT_EQ(session.elapsed_ms(), 0);

    // The virtual display raises its retrace at every 1/60 s: the next one at 17 ms.
    platform::wait_port(platform::PORT_DISPLAY_STATUS, 8);
    EXPECT_EQ(session.elapsed_ms(), 17);
    platform::wait_port(platform::PORT_DISPLAY_STATUS, 8);
    EXPECT_EQ(session.elapsed_ms(), 34);

    // With the XOR value 8 the wait ends while no retrace has come.
    platform::wait_port(platform::PORT_DISPLAY_STATUS, 8, 8);
    EXPECT_EQ(session.elapsed_ms(), 34);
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

}  // namespace
