// The car at the left wall: a turn and a step in one frame can bring its centre
// to column 17, where the box saved under it would begin at column -1.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frame_session.h"
#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/gameplay/arrow_keys.h"
#include "tests/support/screen.h"

namespace {

using namespace frame_session;
using test_support::screen_pixels;

// A pass along the left wall, found by tests/tools/left_wall_search.cpp: the car
// is turned 96 times to the left on the spot, started towards the left wall and
// steered down along it; the step of frame 139 brings its centre to column 17,
// where it is drawn in the five frames that follow. Then it turns away from the
// wall and drives off along the bottom.
constexpr Arrows along_the_left_wall[] =
    {
        {'L', 96}, {'U', 1}, {'.', 15}, {'L', 7}, {'R', 1}, {'L', 2}, {'R', 1},
        {'L', 1},  {'.', 1}, {'L', 1},  {'.', 1}, {'L', 2}, {'.', 2}, {'R', 2},
        {'L', 3},  {'.', 1}, {'R', 1},  {'L', 1}, {'.', 2}, {'L', 5}, {'.', 30},  // away from the wall
};

// Pixels that differ between two pictures of the screen.
int pixels_changed(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after)
{
    int count = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        count += before[i] != after[i] ? 1 : 0;
    }
    return count;
}

int box_width(const platform::ImageBuffer<1001>& buffer)
{
    const auto bytes = buffer.bytes();
    return (bytes[0] | bytes[1] << 8) / 8;
}

TEST(LeftWall, AtColumn17TheCarIsSavedDrawnAndErasedWithoutAReportOrATrace)
{
    Session session;
    start_to_first_picture(session, [] { creature_count = 0; });
    // The field without the car: the first picture with the car taken off.
    erase_car();
    const std::vector<std::uint8_t> field = screen_pixels(session);
    ASSERT_EQ(session.pixel(100, 50), 0);
    ASSERT_EQ(session.pixel(0, 100), 8);

    ArrowKeys keys(session);
    int frames_at_column_17 = 0;
    for (const Arrows& arrows : along_the_left_wall) {
        for (int frame = 0; frame < arrows.frames; ++frame) {
            keys.set(arrows.arrow);
            session.run_frames(1);
            ASSERT_GE(car.x, 17);
            if (car.x == 17) {
                // Saved in this frame from column 0 to 35, the part of the box on the screen.
                ++frames_at_column_17;
                EXPECT_EQ(box_width(car_background), 36);
                const auto bytes = car_background.bytes();
                for (int row = 0; row < 29 && box_width(car_background) == 36; ++row) {
                    EXPECT_EQ(bytes[4 + 36 * row], 8) << "the frame's line, row " << row;
                    EXPECT_EQ(bytes[4 + 36 * row + 1], 0) << "row " << row;
                }
            } else {
                EXPECT_EQ(box_width(car_background), 37);
            }
        }
    }
    EXPECT_EQ(frames_at_column_17, 5);
    EXPECT_EQ(session.reports().size(), 0u);
    EXPECT_GT(car.x, 60);

    // Nothing of the car is left on the field once it is taken off where it stands.
    erase_car();
    EXPECT_EQ(pixels_changed(field, screen_pixels(session)), 0);
    EXPECT_FALSE(session.ended());
}

}  // namespace
