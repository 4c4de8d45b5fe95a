// What the car has touched in its step: the two front corners and the step
// point, each against the box of every figure on the field.
#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/platform.h"
#include "platform/steps.h"
#include "screens/screens.h"

using namespace platform;

namespace {

// A creature's box is the 11x11 square of its picture, every side inside. The
// probe is compared exactly: 110.0 lies in a box that ends at column 110,
// 110.01 does not.
bool in_creature_box(float probe_x, float probe_y, int box_x, int box_y)
{
    return probe_x >= box_x && box_x + 10 >= probe_x && probe_y >= box_y && box_y + 10 >= probe_y;
}

// The bomb's box reaches well beyond its 3x9 picture: 5 columns to the left,
// 3 to the right, 4 rows above and 1 below. A bomb at column 0 is no bomb.
bool in_bomb_box(float probe_x, float probe_y)
{
    return bomb_pos(1) != 0 && probe_x >= bomb_pos(1) - 5 && bomb_pos(1) + 5 >= probe_x &&
           probe_y >= bomb_pos(2) - 4 && bomb_pos(2) + 9 >= probe_y;
}

}  // namespace

// A kill ends neither the slot's other probes nor the loop: the pass can run
// over several creatures, and a police creature or a bomb that one of its kills
// has just placed is tested in the same pass, before it has ever been drawn.
void check_collisions()
{
    ENTER_ROUTINE;
    float i = 0;
    const float last_creature = creature_count;
    for (i = 1; i <= last_creature; i = i + 1) {
        STEP(hit_index = i);
        if (HOLDS(in_creature_box(corner1_x, corner1_y, creatures(i).x, creatures(i).y))) {
            STEP(run_over_creature());
        }
        if (HOLDS(in_creature_box(corner2_x, corner2_y, creatures(i).x, creatures(i).y))) {
            STEP(run_over_creature());
        }
        if (HOLDS(in_creature_box(step_x, step_y, creatures(i).x, creatures(i).y))) {
            STEP(run_over_creature());
        }
    }
    // A 201st police creature has no slot: the test's reading of it fails, and
    // a test whose reading failed holds once the player goes on, so the game
    // ends there.
    const float last_police = police_count;
    for (i = 1; i <= last_police; i = i + 1) {
        if (HOLDS(in_creature_box(corner1_x, corner1_y, police(i).x, police(i).y))) {
            STEP(show_game_over());
        }
        if (HOLDS(in_creature_box(corner2_x, corner2_y, police(i).x, police(i).y))) {
            STEP(show_game_over());
        }
        if (HOLDS(in_creature_box(step_x, step_y, police(i).x, police(i).y))) {
            STEP(show_game_over());
        }
    }
    // The detonation takes the bomb off, so the later probes find none.
    if (HOLDS(in_bomb_box(corner1_x, corner1_y))) {
        STEP(detonate_bomb());
    }
    if (HOLDS(in_bomb_box(corner2_x, corner2_y))) {
        STEP(detonate_bomb());
    }
    if (HOLDS(in_bomb_box(step_x, step_y))) {
        STEP(detonate_bomb());
    }
}
