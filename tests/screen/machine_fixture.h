// The emulated screen as a test finds it: the machine freshly reset, and the
// pending error taken by answering its report.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/driver_hooks.h"
#include "platform/machine_view.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/steps.h"
#include "tests/support/errors.h"
#include "tests/support/screen.h"

namespace screen_test {

// The number of the pending error, 0 when none; the error is cleared.
using test_support::take_error;

// Every pixel of the 320x200 screen, row by row.
inline std::vector<std::uint8_t> all_pixels()
{
    return test_support::screen_pixels(platform::view::pixel);
}

using Points = std::set<std::pair<int, int>>;

// The pixels of one colour on the whole screen, as (x, y).
inline Points pixels_of_colour(std::uint8_t colour)
{
    Points points;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (platform::view::pixel(x, y) == colour) {
                points.insert({x, y});
            }
        }
    }
    return points;
}

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override { platform::driver::reset_machine(); }
    void TearDown() override
    {
        EXPECT_EQ(take_error(), 0) << "an error was left pending";
        platform::driver::reset_machine();
    }
};

// On the 320x200 screen, as the game's first switch of mode leaves it.
class GraphicsTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        platform::set_screen_mode(platform::MODE_GRAPHICS);
    }
};

}  // namespace screen_test
