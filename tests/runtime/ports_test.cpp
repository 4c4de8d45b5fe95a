// The ports as one table: every port that read_port serves is one that wait_port
// waits on, and a wait reads the port through its device as read_port does.
#include "tests/runtime/runtime_fixture.h"

#include <cstdint>

namespace {

using namespace runtime_test;

// Each case leaves its device so that the port's first reads give 0 under the
// mask and a later one does not: the wait reads on, a millisecond apart (the
// display's first retrace comes at 17 ms), until that read. A port that the wait
// took for one that no device serves would end the wait at once, after no read.
TEST(Ports, AWaitWaitsOnEveryPortThatReadPortServes)
{
    const struct {
        const char* what;
        int port;
        void (*prepare)();
        int mask;
        std::int64_t wait_ms;
        int read_after;  // the next read, which shows that the wait read the device
    } cases[] = {
        // Entry 3 is (0, 42, 42): red reads 0, green 42, and blue follows.
        {"palette data", platform::PORT_PALETTE_DATA,
         [] { platform::write_port(platform::PORT_PALETTE_READ_INDEX, 3); }, 63, 1, 42},
        // No retrace yet: the wait ends at the first, whose signal is still up.
        {"display status", platform::PORT_DISPLAY_STATUS, [] {}, 8, 17, 8},
        // Up arrow pressed and let go: 72, then 200 with bit 7, which stays the last byte.
        {"scan codes", platform::PORT_KEYBOARD_DATA,
         [] {
             platform::runtime::key_down(72, Text{'\0', 72});
             platform::runtime::key_up(72);
         },
         128, 1, 200},
    };
    for (const auto& c : cases) {
        Session session;
        c.prepare();
        platform::wait_port(c.port, c.mask);
        EXPECT_EQ(session.elapsed_ms(), c.wait_ms) << c.what;
        EXPECT_EQ(platform::read_port(c.port), c.read_after) << c.what;
        EXPECT_EQ(take_error(session), 0) << c.what;
    }
}

// The palette's index ports are written only: they read 0, and a wait on them
// (or on a port that nothing serves) returns at once, whatever the mask asks. The
// waits run on the game thread, so that one that went on waiting would fail the
// run instead of holding the test for ever.
TEST(Ports, PortsThatCannotBeReadEndAWaitAtOnce)
{
    static constexpr int ports[] = {platform::PORT_PALETTE_READ_INDEX, platform::PORT_PALETTE_WRITE_INDEX, 0x3DB,
                                    0x61};
    Session session;
    for (const int port : ports) {
        EXPECT_EQ(platform::read_port(port), 0) << std::hex << port;
    }
    session.start([] {
        for (const int port : ports) {
            platform::wait_port(port, 0xFFFF);
            platform::wait_port(port - 65536, 0xFFFF);  // the same port, counted modulo 65536
        }
        platform::delay_seconds(0.02);
    });
    session.run_frames(1);
    EXPECT_EQ(session.elapsed_ms(), 0);
    EXPECT_EQ(take_error(session), 0);
}

}  // namespace
