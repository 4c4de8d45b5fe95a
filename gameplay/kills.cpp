// One creature run over: the splat, the points, and the police creature or
// bomb that the kill counters bring.
#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "gameplay/random_spot.h"
#include "platform/platform.h"
#include "platform/steps.h"

using namespace platform;

// The car is not erased here: the frame loop erased it before its step.
void run_over_creature()
{
    ENTER_ROUTINE;
    STEP(erase_creatures());
    // The splat stays as scenery; it covers the upper left of the creature's box.
    STEP(put_image(creatures(hit_index).x, creatures(hit_index).y, splat_image));
    STEP(creatures(hit_index).x = 0);
    STEP(creatures(hit_index).y = 0);
    STEP(creatures(hit_index).dir = to_field(DIR_NONE));
    STEP(creatures(hit_index).steps = 0);
    STEP(score = score + 1);
    STEP(kills_since_police = kills_since_police + 1);
    if (HOLDS(game_mode == MODE_FIFTY_POINTS)) {
        STEP(score = score + 49);
    }
    STEP(kills_since_bomb = kills_since_bomb + 1);
    if (HOLDS(game_mode == MODE_BOMB_EVERY_KILL)) {
        STEP(kills_since_bomb = creature_count * 5);
    }

    // Every sixth kill brings a police creature, before any bomb of the same kill.
    if (HOLDS(kills_since_police == 6)) {
        STEP(kills_since_police = 0);
        if (HOLDS(game_mode != MODE_NO_POLICE)) {
            STEP(police_count = police_count + 1);
            if (HOLDS(game_mode == MODE_ONE_POLICE && police_count == 2)) {
                STEP(police_count = 1);
            } else {
                // steps is left as the slot holds it: 0 in a slot used for the
                // first time, the old count in one that a detonation emptied.
                // There are 200 slots; a 201st police creature's writes go
                // astray, each with its report.
                STEP(pick_random_spot());
                STEP(try_dir = random_whole_number(4));
                STEP(police(police_count).x = to_field(try_x));
                STEP(police(police_count).y = to_field(try_y));
                STEP(police(police_count).dir = to_field(try_dir));
            }
        }
    }

    // The bomb's picture is put in the next frame; the box under it is saved
    // now, to be put back when the bomb is collected. An earlier bomb that was
    // not collected keeps its picture on the field but no longer counts.
    if (HOLDS(kills_since_bomb == creature_count * 5)) {
        STEP(kills_since_bomb = 0);
        STEP(pick_random_spot());
        STEP(bomb_pos(1) = try_x);
        STEP(bomb_pos(2) = try_y);
        STEP(capture_image(bomb_pos(1), bomb_pos(2), bomb_pos(1) + 2, bomb_pos(2) + 8, bomb_background));
    }
}
