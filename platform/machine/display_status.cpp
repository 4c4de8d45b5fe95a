// The display adapter's status port, &H3DA, and the retrace signal behind it.
//
//   &H3DA  read: bit 3 (8), the vertical retrace; every other bit reads 0.
//          The bit is set while the display's retrace signal is up, and also
//          when the display has raised the signal since the port was last read,
//          however briefly it stood: the read clears that memory, so a wait for
//          the retrace ends at once when one has passed since the last wait.
//
// The display raises the signal once per pass of its thread, about 60 times a
// second, and holds it up for the vertical blank: the 45 blank lines of a 60 Hz
// VGA picture at 31.78 us a line, a little over a millisecond. The time comes
// from the clock in force, so under a virtual clock the signal drops after a
// fixed number of virtual milliseconds. The display thread raises the signal
// while the game thread reads the port: both are kept in atomics.
#include <atomic>
#include <cstdint>

#include "platform/display.h"
#include "platform/machine/internal.h"

namespace platform {

namespace {

constexpr std::int64_t vertical_blank_us = 1430;
constexpr std::int64_t never_raised = INT64_MIN;

// Raised since the port was last read.
std::atomic<bool> retrace_seen{false};
// When the signal was last raised, in microseconds of the clock in force.
std::atomic<std::int64_t> raised_at_us{never_raised};

}  // namespace

namespace display {

void raise_vertical_retrace()
{
    raised_at_us.store(driver::clock().microseconds(), std::memory_order_relaxed);
    retrace_seen.store(true, std::memory_order_release);
}

}  // namespace display

namespace machine {

int read_display_status()
{
    const bool seen = retrace_seen.exchange(false, std::memory_order_acq_rel);
    const std::int64_t raised = raised_at_us.load(std::memory_order_relaxed);
    bool up = false;
    if (raised != never_raised) {
        const std::int64_t since_us = driver::clock().microseconds() - raised;
        up = since_us >= 0 && since_us < vertical_blank_us;
    }
    return seen || up ? 8 : 0;
}

void reset_display_status()
{
    retrace_seen.store(false);
    raised_at_us.store(never_raised);
}

}  // namespace machine

}  // namespace platform
