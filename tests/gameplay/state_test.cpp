// The game state: the reset, and the values when the first frame begins.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame_session.h"
#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/steps.h"
#include "tests/gameplay/game_variables.h"

namespace {

using namespace frame_session;

// The step, corner and cabin points hold the reset's zeros until a frame computes them for the
// car.
void expect_points_still_zero()
{
    for (const float point :
         {step_x, step_y, corner1_x, corner1_y, corner2_x, corner2_y, corner3_x, corner3_y, corner4_x, corner4_y,
          cabin1_x, cabin1_y, cabin2_x, cabin2_y, cabin3_x, cabin3_y, cabin4_x, cabin4_y}) {
        EXPECT_EQ(point, 0.0f);
    }
}

TEST(StateStartValues, AreSetBeforeTheMenuAndHoldWhenTheFirstFrameBegins)
{
    Session session;
    // Runs start-up only up to the menu, before any frame of play.
    start_to_instructions(session);

    // Start-up has run up to the menu: the start values stand, the points are
    // not computed yet and nothing is placed.
    EXPECT_EQ(creature_count, 6.0f);
    EXPECT_EQ(car.x, 100);
    EXPECT_EQ(car.y, 50);
    EXPECT_EQ(car.spare, 0);
    EXPECT_EQ(heading, 0.1f);
    EXPECT_EQ(turn_step, 0.1f);
    // Widened to double, the single 0.1f is exactly this value, which pins heading as a
    // single-precision float.
    EXPECT_EQ(static_cast<double>(heading), 0.100000001490116119384765625);
    EXPECT_EQ(leg_length, 30.0f);
    EXPECT_EQ(move_delay, 10.0f);
    EXPECT_EQ(standing_delay, 10.0f);
    EXPECT_EQ(move_tick, 0.0f);
    EXPECT_EQ(game_mode, MODE_NORMAL);
    EXPECT_EQ(score, 0.0f);
    EXPECT_EQ(police_count, 0.0f);
    EXPECT_EQ(kills_since_police, 0.0f);
    EXPECT_EQ(kills_since_bomb, 0.0f);
    EXPECT_EQ(hit_index, 0.0f);
    EXPECT_EQ(play_started, 0.0f);
    EXPECT_EQ(erased_by_turn, 0.0f);
    EXPECT_EQ(prev_car_x, 0.0f);
    EXPECT_EQ(prev_car_y, 0.0f);
    EXPECT_TRUE(typed_text.empty());
    for (int i = 0; i <= 2; ++i) {
        EXPECT_EQ(bomb_pos(i), 0.0f) << "bomb_pos(" << i << ")";
    }
    expect_points_still_zero();

    // Into the first picture: the creatures are placed, the points computed
    // for (100, 50), and the rest as it was.
    session.tap(Key::enter);
    // Enter leaves the menu; the run stops at the first frame's keyboard read, after that frame
    // has computed its points.
    session.run_until_key_wait();
    EXPECT_EQ(car.x, 100);
    EXPECT_EQ(car.y, 50);
    EXPECT_EQ(heading, 0.1f);
    EXPECT_EQ(move_delay, 10.0f);
    EXPECT_EQ(score, 0.0f);
    EXPECT_EQ(police_count, 0.0f);
    // These agree with 100 + 5*cos(6.1) and 50 + 3*sin(6.1): the heading 0.1 plus 6, with x radius
    // 5 and y radius 3.
    EXPECT_NEAR(step_x, 104.91634, 0.000005);
    EXPECT_NEAR(step_y, 49.45351, 0.000005);
    EXPECT_EQ(creatures(1).x, 155);
    EXPECT_EQ(creatures(1).y, 83);
    // Slot 0 is never placed; creatures count from 1.
    EXPECT_EQ(creatures(0).x, 0);
}

TEST(StateReset, ZeroesEveryValueAndClosesTheFiles)
{
    Session session;
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    creature_count = 6;
    leg_length = 30;
    heading = 2.5f;
    corner4_y = 7;
    cabin3_x = 9;
    score = 57;
    police_count = 3;
    play_started = 1;
    typed_text = "SNORG";
    car = CarPosition{100, 50, 4};
    creatures(3) = CreatureSlot{20, 30, 4, 12};
    // Slot 200 of the police array is set so the reset is seen to clear far into it, not only the
    // first slots.
    police(200) = CreatureSlot{40, 50, 1, 1};
    bomb_pos(2) = 77;
    blank_image.element[0] = 0x58;
    // Element 1000 is the last one of an ImageBuffer<1001>.
    car_background.element[1000] = -1;
    // File number 1 stays open across the reset; reopening the same number without an error
    // afterwards is the only sign that the reset closed it.
    platform::open_file("RESET.TXT", platform::FileMode::output, 1);
    ASSERT_FALSE(platform::error_pending());

    reset_game_state();

    EXPECT_EQ(creature_count, 0.0f);
    EXPECT_EQ(leg_length, 0.0f);
    EXPECT_EQ(heading, 0.0f);
    EXPECT_EQ(corner4_y, 0.0f);
    EXPECT_EQ(cabin3_x, 0.0f);
    EXPECT_EQ(score, 0.0f);
    EXPECT_EQ(police_count, 0.0f);
    EXPECT_EQ(play_started, 0.0f);
    EXPECT_TRUE(typed_text.empty());
    EXPECT_EQ(car.x, 0);
    EXPECT_EQ(car.y, 0);
    EXPECT_EQ(car.spare, 0);
    EXPECT_EQ(creatures(3).x, 0);
    EXPECT_EQ(creatures(3).steps, 0);
    EXPECT_EQ(police(200).dir, 0);
    EXPECT_EQ(bomb_pos(2), 0.0f);
    EXPECT_EQ(blank_image.element[0], 0);
    EXPECT_EQ(car_background.element[1000], 0);
    // The file was closed: its number can be opened again.
    platform::open_file("RESET.TXT", platform::FileMode::output, 1);
    EXPECT_FALSE(platform::error_pending());
    // Closes the reopened file so it stays open for no later test.
    platform::close_files();
}

// Whatever they hold, every variable that game_state.h declares is zero after
// the reset, the text empty: a variable left out of the reset fails here.
TEST(StateReset, ZeroesEveryVariableThatTheGameStateDeclares)
{
    Session session;
    const std::vector<game_variables::Variable> variables = game_variables::declared_in("gameplay/game_state.h");
    ASSERT_FALSE(variables.empty());
    for (const game_variables::Variable& variable : variables) {
        if (variable.is_text) {
            variable.text() = "SNORG";
        } else {
            // Bytes of 0x5A make every byte non-zero, so any byte the reset skips is still
            // non-zero afterwards.
            std::memset(variable.bytes(), 0x5A, variable.size);
        }
    }

    reset_game_state();

    EXPECT_FALSE(platform::error_pending());
    for (const game_variables::Variable& variable : variables) {
        if (variable.is_text) {
            EXPECT_EQ(variable.text(), "") << variable.name;
            continue;
        }
        // Counting the non-zero bytes, rather than comparing whole values, shows how much of a
        // partly cleared array or record was left.
        std::size_t kept = 0;
        for (std::size_t offset = 0; offset < variable.size; ++offset) {
            kept += variable.bytes()[offset] != 0 ? 1 : 0;
        }
        EXPECT_EQ(kept, 0u) << variable.name << " (" << variable.type << ") keeps " << kept << " of its "
                            << variable.size << " bytes";
    }
}

TEST(StateRounding, AStepPointOfHalvesGoesToTheEvenNeighbours)
{
    Session session;
    start_to_first_picture(session, [] { creature_count = 0; });
    // Held in the keyboard's wait, after the frame computed its points.
    step_x = 104.5f;
    step_y = 49.5f;
    session.tap(Key::up);
    session.run_frames(1);
    EXPECT_EQ(car.x, 104);
    EXPECT_EQ(car.y, 50);
    EXPECT_EQ(prev_car_x, 100.0f);
    EXPECT_EQ(prev_car_y, 50.0f);
}

}  // namespace
