// The car at the left wall: a turn and a step in one frame can bring its centre
// to column 17, where the box saved under it would begin at column -1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "frame_session.h"
#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/support/screen.h"

namespace {

using namespace frame_session;
using test_support::screen_pixels;

// What the scan-code port gives in one frame's keyboard reading: the left, the
// right or the up arrow, or no arrow ('.').
struct Arrows {
    char arrow;
    int frames;
};

// Types one frame's arrow. Called while the game is held before the frame's
// keyboard reading; the game reads the one byte queued here in that frame, and
// the port goes on giving it while no other byte comes.
class ArrowKeys {
public:
    explicit ArrowKeys(Session& session) : session_(session) {}

    void set(char arrow)
    {
        const Key wanted = arrow == 'L'   ? Key::left
                           : arrow == 'R' ? Key::right
                           : arrow == 'U' ? Key::up
                                          : Key::down;
        if (arrow == '.') {
            if (held_ == Key::left || held_ == Key::right) {
                session_.release(held_);
                held_ = Key::down;
            }
            return;
        }
        if (wanted != held_ || arrow == 'U') {
            session_.press(wanted);  // a key still held gives its break code later, when it is released
            held_ = wanted;
        }
    }

private:
    Session& session_;
    Key held_ = Key::down;  // the down arrow stands for none
};

double wrapped(double angle)
{
    return std::remainder(angle, 2 * std::numbers::pi);
}

// A pass along the left wall, found by the search below: the car is turned 96
// times to the left on the spot, started towards the left wall and steered down
// along it; the step of frame 139 brings its centre to column 17, where it is
// drawn in the five frames that follow. Then it turns away from the wall and
// drives off along the bottom.
constexpr Arrows along_the_left_wall[] = {
    {'L', 96}, {'U', 1}, {'.', 15}, {'L', 7}, {'R', 1}, {'L', 2}, {'R', 1}, {'L', 1}, {'.', 1}, {'L', 1},
    {'.', 1},  {'L', 2}, {'.', 2},  {'R', 2}, {'L', 3}, {'.', 1}, {'R', 1}, {'L', 1},
    {'.', 2},  {'L', 5}, {'.', 30},  // away from the wall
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

// Searches a script that brings the car's centre to column 17; run once by hand:
//   test_gameplay --gtest_also_run_disabled_tests --gtest_filter='*SearchAScript*'
// The centre reaches column 17 only from column 18, with a heading of about 1.954
// to 1.969 radians (mod 2 pi) at the step and a turn to the left in the same
// frame. Turns of 0.1 from the start heading of 0.1 reach that band only after
// whole turns round, each of which moves the headings they give by about 0.017
// against the steps of 0.1. The counts of turns on the spot below leave the car
// heading about 3.27 radians, to the left wall and a little down, with the
// headings of its later turns in that band; at the wall it turns at random.
TEST(LeftWall, DISABLED_SearchAScriptThatBringsTheCentreToColumn17)
{
    std::mt19937 random(17);
    for (const int standing_turns : {-94, -96, 283, 281, -471, -473}) {
        for (int trial = 0; trial < 500; ++trial) {
            Session session;
            start_to_first_picture(session, [] { creature_count = 0; });
            ArrowKeys keys(session);
            std::vector<char> script;
            const auto frame = [&](char arrow) {
                keys.set(arrow);
                script.push_back(arrow);
                session.run_frames(1);
            };
            for (int i = 0; i < std::abs(standing_turns); ++i) {
                frame(standing_turns < 0 ? 'L' : 'R');
            }
            frame('U');
            int same_x = 0;
            while (same_x < 2 && car.y < 150) {
                const std::int16_t x = car.x;
                frame('.');
                same_x = car.x == x ? same_x + 1 : 0;
            }
            bool found = false;
            for (int i = 0; i < 60 && car.y < 160 && !found; ++i) {
                const double h = wrapped(heading);
                char arrow = "LLR."[std::uniform_int_distribution<int>(0, 3)(random)];
                if (h > 2.4) {
                    arrow = 'L';
                } else if (h < 1.75) {
                    arrow = 'R';
                }
                frame(arrow);
                found = car.x == 17;
            }
            if (found) {
                std::string encoded;
                for (std::size_t i = 0; i < script.size();) {
                    std::size_t run = 1;
                    while (i + run < script.size() && script[i + run] == script[i]) {
                        ++run;
                    }
                    encoded += "{'" + std::string(1, script[i]) + "', " + std::to_string(run) + "}, ";
                    i += run;
                }
                std::printf("%d turns, trial %d: %s\n", standing_turns, trial, encoded.c_str());
                return;
            }
        }
    }
    FAIL() << "no script found";
}

}  // namespace
