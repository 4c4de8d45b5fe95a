// The emulated screen as a test finds it: the machine freshly reset, and the
// pending error taken by answering its report.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/driver_hooks.h"
#include "platform/inspect.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/steps.h"

namespace screen_test {

// Answers every error report with Yes and remembers the error's number.
class RecordingDialogs : public platform::runtime::Dialogs {
public:
    int number = 0;
    bool ask_to_continue(const platform::runtime::ErrorReport& report) override
    {
        number = report.number;
        return true;
    }
    void show_critical(const platform::Text&, const platform::Text&) override {}
};

// The number of the pending error, 0 when none; the error is cleared.
inline int take_error()
{
    RecordingDialogs dialogs;
    platform::runtime::set_dialogs(&dialogs);
    platform::check_events(0);
    platform::runtime::set_dialogs(nullptr);
    return dialogs.number;
}

// Every pixel of the 320x200 screen, row by row.
inline std::vector<std::uint8_t> all_pixels()
{
    std::vector<std::uint8_t> pixels;
    pixels.reserve(320 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            pixels.push_back(platform::internal::pixel(x, y));
        }
    }
    return pixels;
}

using Points = std::set<std::pair<int, int>>;

// The pixels of one colour on the whole screen, as (x, y).
inline Points pixels_of_colour(std::uint8_t colour)
{
    Points points;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (platform::internal::pixel(x, y) == colour) {
                points.insert({x, y});
            }
        }
    }
    return points;
}

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::internal::reset_machine();
    }
    void TearDown() override
    {
        EXPECT_EQ(take_error(), 0) << "an error was left pending";
        platform::internal::reset_machine();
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
