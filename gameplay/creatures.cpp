// The ordinary creatures' places and the walk of every creature and police
// creature. The generator is seeded once, from the clock, when the game begins;
// from then on every spot and every turn is fixed by the order of the draws:
// the respawns at the top of a frame, then the walk (ordinary creatures, then
// police, each in slot order), then the spawns of that frame's kills.
#include <cstdint>

#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "gameplay/random_spot.h"
#include "platform/platform.h"
#include "platform/steps.h"

using namespace platform;

float try_x, try_y, try_dir;

namespace {

// The direction of a turn, drawn until it differs from the old one.
float new_dir;

// One slot's walk: one pixel in its direction, or a turn in place after the
// leg's moves or at the edge of the walking area, x 13..289 and y 10..167,
// which keeps the picture inside the playfield's frame. The ordinary creatures
// and the police walk by this same rule.
template <typename Slots>
void walk_step(Slots& slots, float i)
{
    bool turn = false;
    if (HOLDS(slots(i).steps > leg_length)) {
        turn = true;
    } else {
        STEP(prev_creature_x = slots(i).x);
        STEP(prev_creature_y = slots(i).y);
        if (HOLDS(slots(i).dir == DIR_UP)) {
            STEP(slots(i).y = static_cast<std::int16_t>(slots(i).y - 1));
        }
        if (HOLDS(slots(i).dir == DIR_RIGHT)) {
            STEP(slots(i).x = static_cast<std::int16_t>(slots(i).x + 1));
        }
        if (HOLDS(slots(i).dir == DIR_DOWN)) {
            STEP(slots(i).y = static_cast<std::int16_t>(slots(i).y + 1));
        }
        if (HOLDS(slots(i).dir == DIR_LEFT)) {
            STEP(slots(i).x = static_cast<std::int16_t>(slots(i).x - 1));
        }
        // The first bound that the move has crossed is undone, and the
        // creature turns in the same frame.
        if (HOLDS(slots(i).x <= 12)) {
            STEP(slots(i).x = to_field(prev_creature_x));
            turn = true;
        } else if (HOLDS(slots(i).x > 289)) {
            STEP(slots(i).x = to_field(prev_creature_x));
            turn = true;
        } else if (HOLDS(slots(i).y <= 9)) {
            STEP(slots(i).y = to_field(prev_creature_y));
            turn = true;
        } else if (HOLDS(slots(i).y > 167)) {
            STEP(slots(i).y = to_field(prev_creature_y));
            turn = true;
        } else {
            STEP(slots(i).steps = static_cast<std::int16_t>(slots(i).steps + 1));
        }
    }
    if (turn) {
        do {
            STEP(new_dir = random_whole_number(4));
        } while (HOLDS(new_dir == slots(i).dir));
        STEP(slots(i).dir = to_field(new_dir));
        STEP(slots(i).steps = 0);
    }
}

}  // namespace

// Nothing else is tested: a spot may lie on another creature, under the car,
// on the bomb or on a splat.
void pick_random_spot()
{
    ENTER_ROUTINE;
    do {
        STEP(try_x = random_whole_number(280));
        STEP(try_y = random_whole_number(160));
    } while (HOLDS(try_x <= 12 || try_y <= 9));
}

void place_creatures()
{
    ENTER_ROUTINE;
    float i = 0;
    // The seed, and with it every place of the game, depends on the moment at
    // which the player leaves the menu.
    STEP(seed_random(read_timer()));
    const float last_slot = creature_count;
    for (i = 1; i <= last_slot; i = i + 1) {
        STEP(pick_random_spot());
        STEP(try_dir = random_whole_number(4));
        STEP(creatures(i).x = to_field(try_x));
        STEP(creatures(i).y = to_field(try_y));
        STEP(creatures(i).dir = to_field(try_dir));
    }
}

// A creature run over in the last frame comes back at a new spot; its slot was
// emptied whole, so it starts its walk with steps 0.
void respawn_creatures()
{
    ENTER_ROUTINE;
    float i = 0;
    const float last_slot = creature_count;
    for (i = 1; i <= last_slot; i = i + 1) {
        if (HOLDS(creatures(i).x == 0)) {
            STEP(pick_random_spot());
            STEP(try_dir = random_whole_number(4));
            STEP(creatures(i).x = to_field(try_x));
            STEP(creatures(i).y = to_field(try_y));
            STEP(creatures(i).dir = to_field(try_dir));
        }
    }
}

void move_creatures()
{
    ENTER_ROUTINE;
    float i = 0;
    STEP(erase_creatures());
    const float last_creature = creature_count;
    for (i = 1; i <= last_creature; i = i + 1) {
        STEP(walk_step(creatures, i));
    }
    const float last_police = police_count;
    for (i = 1; i <= last_police; i = i + 1) {
        STEP(walk_step(police, i));
    }
}
