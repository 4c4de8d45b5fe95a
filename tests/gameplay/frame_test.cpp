// The frame loop: the car's step, the walls, and the erasing of the car.
#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "frame_session.h"
#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/headless/headless.h"
#include "platform/machine_view.h"
#include "platform/platform.h"

namespace {

using namespace frame_session;

// Drives a started car with the creatures left out, one frame at a time, and
// gives the centre at every frame's wait.
std::vector<CarPosition> drive(Session& session, std::int16_t x, std::int16_t y, float car_heading, int frames)
{
    start_to_first_picture(session, [&] {
        creature_count = 0;
        car.x = x;
        car.y = y;
        heading = car_heading;
    });
    session.tap(Key::up);
    std::vector<CarPosition> centres;
    for (int frame = 0; frame < frames; ++frame) {
        session.run_frames(1);
        centres.push_back(car);
        // The position that the car stands at never has a front corner on a wall.
        EXPECT_GT(corner1_x, 12.0f) << "frame " << frame;
        EXPECT_GT(corner2_x, 12.0f) << "frame " << frame;
        EXPECT_GT(corner1_y, 9.0f) << "frame " << frame;
        EXPECT_GT(corner2_y, 9.0f) << "frame " << frame;
        EXPECT_LT(corner1_x, 300.0f) << "frame " << frame;
        EXPECT_LT(corner2_x, 300.0f) << "frame " << frame;
        EXPECT_LT(corner1_y, 178.0f) << "frame " << frame;
        EXPECT_LT(corner2_y, 178.0f) << "frame " << frame;
        EXPECT_EQ(car.spare, 0);
    }
    return centres;
}

// The frames in which the car moved along x only, y only, both, or not at all.
struct Motion {
    int both = 0, x_only = 0, y_only = 0, none = 0;
};

TEST(FrameWalls, ACarAtASlantSlidesAlongTheLeftWallAndStopsInTheCorner)
{
    Session session;
    // Heading left and a little down the screen.
    const auto centres = drive(session, 80, 60, 2.8f, 80);
    std::size_t frame = 1;
    while (frame < centres.size() && centres[frame].x < centres[frame - 1].x) {
        EXPECT_GT(centres[frame].y, centres[frame - 1].y) << "frame " << frame;
        ++frame;
    }
    const std::size_t at_wall = frame;
    ASSERT_LT(at_wall, 20u) << "never reached the left wall";
    const std::int16_t wall_x = centres[at_wall].x;
    int sliding_frames = 0;
    while (frame < centres.size() && centres[frame].y > centres[frame - 1].y) {
        EXPECT_EQ(centres[frame].x, wall_x) << "frame " << frame;
        ++sliding_frames;
        ++frame;
    }
    EXPECT_GT(sliding_frames, 30);
    ASSERT_LT(frame, centres.size() - 5) << "never reached the bottom";
    // In the corner both axes are put back, frame after frame.
    for (; frame < centres.size(); ++frame) {
        EXPECT_EQ(centres[frame].x, wall_x) << "frame " << frame;
        EXPECT_EQ(centres[frame].y, centres[frame - 1].y) << "frame " << frame;
    }
    EXPECT_GT(centres.back().y, 150);
}

TEST(FrameWalls, ACarDrivenIntoTheTopLeftCornerDoesNotMove)
{
    Session session;
    // Up and to the left: the car reaches the left wall, slides up it, and stops
    // in the corner.
    const auto centres = drive(session, 60, 60, -2.35f, 70);
    Motion motion;
    for (std::size_t frame = 1; frame < centres.size(); ++frame) {
        const bool moved_x = centres[frame].x != centres[frame - 1].x;
        const bool moved_y = centres[frame].y != centres[frame - 1].y;
        motion.both += moved_x && moved_y;
        motion.x_only += moved_x && !moved_y;
        motion.y_only += !moved_x && moved_y;
        motion.none += !moved_x && !moved_y;
    }
    EXPECT_GT(motion.both, 3);
    EXPECT_GT(motion.none, 20);
    const CarPosition last = centres.back();
    for (std::size_t frame = centres.size() - 20; frame < centres.size(); ++frame) {
        EXPECT_EQ(centres[frame].x, last.x) << "frame " << frame;
        EXPECT_EQ(centres[frame].y, last.y) << "frame " << frame;
    }
    EXPECT_LT(last.x, 40);
    EXPECT_LT(last.y, 30);
}

TEST(FrameWalls, TheRightAndBottomWallsHoldTheCarToo)
{
    Session session;
    const auto centres = drive(session, 200, 120, 0.6f, 60);
    const CarPosition last = centres.back();
    EXPECT_EQ(centres[centres.size() - 2].x, last.x);
    EXPECT_EQ(centres[centres.size() - 2].y, last.y);
    EXPECT_GT(last.x, 260);
    EXPECT_GT(last.y, 150);
}

// A front corner exactly on a wall bound counts as having reached the wall. Each
// case puts the car where its first step takes a front corner exactly onto one
// bound, while the other front corner stays clear of both bounds of that axis,
// so that the one test alone decides whether the axis is put back.
TEST(FrameWalls, ACornerExactlyOnABoundPutsTheAxisBack)
{
    struct Case {
        const char* test;
        float heading;
        std::int16_t x, y;  // the centre before the step
        bool on_x;          // the axis that the test puts back
        int corner;         // the front corner on the bound
        float bound;
    };
    const float pi = std::numbers::pi_v<float>;
    const Case cases[] = {
        {"corner1_x <= 12", pi, 34, 100, true, 1, 12},
        {"corner1_y <= 9", -pi / 2, 150, 25, false, 1, 9},
        {"corner2_x <= 12", pi + 0.8f, 33, 100, true, 2, 12},
        {"corner2_y <= 9", -pi / 2 + 0.8f, 150, 25, false, 2, 9},
        {"corner1_x >= 300", 0, 278, 100, true, 1, 300},
        {"corner1_y >= 178", pi / 2, 150, 162, false, 1, 178},
        {"corner2_x >= 300", 0.8f, 279, 100, true, 2, 300},
        {"corner2_y >= 178", pi / 2 + 0.8f, 150, 162, false, 2, 178},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.test);
        Session session;
        platform::set_extended_precision();
        // Where the step goes, and the front corners there.
        car = CarPosition{c.x, c.y, 0};
        heading = c.heading;
        compute_car_points();
        const CarPosition stepped{to_field(step_x), to_field(step_y), 0};
        car = stepped;
        compute_car_points();
        const float on_bound =
            c.on_x ? (c.corner == 1 ? corner1_x : corner2_x) : (c.corner == 1 ? corner1_y : corner2_y);
        const float other =
            c.on_x ? (c.corner == 1 ? corner2_x : corner1_x) : (c.corner == 1 ? corner2_y : corner1_y);
        ASSERT_EQ(on_bound, c.bound);
        if (c.on_x) {
            ASSERT_TRUE(other > 12 && other < 300) << other;
            ASSERT_TRUE(corner1_y > 9 && corner1_y < 178 && corner2_y > 9 && corner2_y < 178);
        } else {
            ASSERT_TRUE(other > 9 && other < 178) << other;
            ASSERT_TRUE(corner1_x > 12 && corner1_x < 300 && corner2_x > 12 && corner2_x < 300);
        }

        start_to_first_picture(session, [&] {
            creature_count = 0;
            car = CarPosition{c.x, c.y, 0};
            heading = c.heading;
        });
        session.tap(Key::up);
        session.run_frames(1);  // the first frame's step
        EXPECT_EQ(car.x, c.on_x ? c.x : stepped.x);
        EXPECT_EQ(car.y, c.on_x ? stepped.y : c.y);
        EXPECT_NE(c.on_x ? stepped.x : stepped.y, c.on_x ? c.x : c.y) << "the step moves along that axis";
    }
}

// Pixels of the car's colours on the field outside the box around its centre.
int car_pixels_outside_its_box(const Session& session)
{
    int count = 0;
    for (int y = 10; y <= 181; ++y) {
        for (int x = 1; x <= 318; ++x) {
            const bool in_box = x >= car.x - 18 && x <= car.x + 18 && y >= car.y - 14 && y <= car.y + 14;
            if (!in_box && session.pixel(x, y) != 0) {
                ++count;
            }
        }
    }
    return count;
}

TEST(FrameErase, ATurnAndAStepInOneFrameLeaveNothingBehind)
{
    Session session;
    start_to_first_picture(session, [] { creature_count = 0; });
    session.tap(Key::up);
    session.run_frames(3);
    EXPECT_EQ(car_pixels_outside_its_box(session), 0);
    const float before = heading;
    session.press(Key::right);  // turns and steps in every frame while held
    for (int frame = 0; frame < 12; ++frame) {
        session.run_frames(1);
        EXPECT_EQ(car_pixels_outside_its_box(session), 0) << "frame " << frame;
    }
    session.release(Key::right);
    EXPECT_GT(heading, before + 1.0f);
}

TEST(FrameErase, AStandingCarTurnedOnTheSpotLeavesNothingBehind)
{
    Session session;
    start_to_first_picture(session, [] { creature_count = 0; });
    session.press(Key::left);
    for (int frame = 0; frame < 8; ++frame) {
        session.run_frames(1);
        EXPECT_EQ(car_pixels_outside_its_box(session), 0) << "frame " << frame;
    }
    session.release(Key::left);
    session.run_frames(2);
    EXPECT_EQ(move_delay, 10.0f);
    EXPECT_EQ(car.x, 100);
    EXPECT_EQ(car.y, 50);
}

TEST(FrameErase, AStandingCarTurnedBackShowsTheFirstCarExactly)
{
    Session session;
    start_to_first_picture(session, [] { creature_count = 0; });
    session.tap(Key::left);
    session.run_frames(2);
    session.tap(Key::right);
    session.run_frames(2);
    ASSERT_EQ(heading, 0.1f);
    int drawn = 0;
    for (int y = 36; y <= 64; ++y) {
        for (int x = 82; x <= 118; ++x) {
            drawn += session.pixel(x, y) != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(drawn, 378);
    EXPECT_EQ(car_pixels_outside_its_box(session), 0);
}

// The values read from the display status port.
std::vector<int>* retrace_reads = nullptr;
void on_port_read(int port, int value, void*)
{
    if (port == platform::PORT_DISPLAY_STATUS) {
        retrace_reads->push_back(value);
    }
}

TEST(FrameTiming, EveryFrameWaitsTwentyMillisecondsAndFindsTheRetraceAtOnce)
{
    Session session;
    start_to_first_picture(session, [] { creature_count = 0; });
    session.tap(Key::up);
    session.run_frames(1);
    std::vector<int> reads;
    retrace_reads = &reads;
    platform::view::watch_port_reads(on_port_read, nullptr);
    const std::int64_t before = session.elapsed_ms();
    session.run_frames(10);
    platform::view::watch_port_reads(nullptr, nullptr);
    // On the virtual clock a frame lasts its wait of 0.02 s and nothing more: the
    // display raises its retrace during the wait, so the car's wait for it ends
    // at its first read.
    EXPECT_EQ(session.elapsed_ms() - before, 10 * 20);
    EXPECT_EQ(reads, std::vector<int>(10, 8));
    EXPECT_GT(car.x, 140);
}

TEST(FrameStanding, APoliceCreatureWalkingOverAStandingCarHitsNothing)
{
    Session session;
    start_to_first_picture(session, [] { creature_count = 0; });
    session.tap(Key::left);  // play starts, the car stands
    session.run_frames(1);
    police_count = 1;
    police(1) = CreatureSlot{80, 45, 2, 0};
    session.run_frames(30);  // across the car's box from left to right
    EXPECT_EQ(police(1).x, 110);
    EXPECT_EQ(session.screen_mode(), platform::MODE_GRAPHICS);
    EXPECT_EQ(police_count, 1.0f);
    EXPECT_FALSE(session.ended());

    // Started, the car meets the police creature on its way.
    police(1) = CreatureSlot{108, 40, 4, 0};
    session.tap(Key::up);
    for (int wait = 0; wait < 10 && session.screen_mode() == platform::MODE_GRAPHICS; ++wait) {
        session.run_until_key_wait();
    }
    EXPECT_EQ(session.screen_mode(), platform::MODE_TEXT);  // the game-over screen
    EXPECT_EQ(car.x, 105);
}

TEST(FrameStanding, ClosingTheWindowInTheFirstPictureEndsTheProgram)
{
    Session session;
    start_to_first_picture(session);
    session.request_end();
    session.run_until_key_wait();  // still running, the first picture would wait again
    EXPECT_TRUE(session.ended());
    EXPECT_EQ(session.exit_code(), 0);
    EXPECT_TRUE(session.started_programs().empty());
}

}  // namespace
