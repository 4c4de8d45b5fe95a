// The game's main routine: start-up, the menu, and the endless frame loop.
#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/platform.h"
#include "platform/steps.h"
#include "screens/screens.h"

using namespace platform;

void run_game()
{
    ENTER_ROUTINE;
    STEP(set_extended_precision());
    STEP(set_screen_mode(MODE_GRAPHICS));
    STEP(reset_game_state());
    STEP(creature_count = 6);
    STEP(build_images());
    STEP(set_start_values());
    STEP(move_delay = 10);
    STEP(standing_delay = 10);
    STEP(show_menu());
    // Seeded from the clock after the menu: the creatures' first places depend
    // on the moment the player starts.
    STEP(place_creatures());
    STEP(draw_playfield_frame());
    STEP(read_mode_word());

    for (;;) {
        STEP(respawn_creatures());
        STEP(print_score_line());
        STEP(compute_car_points());
        STEP(save_car_background());
        STEP(draw_car());
        STEP(draw_creatures_and_bomb());
        STEP(delay_seconds(0.02));
        STEP(read_keyboard());
        STEP(move_creatures());
        if (HOLDS(move_delay == standing_delay)) {
            // The car has not been started: a turn in read_keyboard has erased it already.
            if (HOLDS(erased_by_turn == 1)) {
                STEP(erased_by_turn = 0);
            } else {
                STEP(erase_car());
            }
            continue;
        }

        // The car's step, in every frame once it has been started.
        STEP(move_tick = move_tick + 1);
        if (HOLDS(move_tick >= move_delay)) {
            STEP(move_tick = 0);
        }
        STEP(erase_car());
        STEP(prev_car_x = car.x);
        STEP(prev_car_y = car.y);
        STEP(car.x = to_field(step_x));
        STEP(car.y = to_field(step_y));
        STEP(compute_car_points());
        // At a wall only the axis that a front corner has pushed through is put
        // back, so the car slides along it; the points are not computed again.
        if (HOLDS(corner1_x <= 12)) {
            STEP(car.x = to_field(prev_car_x));
        }
        if (HOLDS(corner1_y <= 9)) {
            STEP(car.y = to_field(prev_car_y));
        }
        if (HOLDS(corner2_x <= 12)) {
            STEP(car.x = to_field(prev_car_x));
        }
        if (HOLDS(corner2_y <= 9)) {
            STEP(car.y = to_field(prev_car_y));
        }
        if (HOLDS(corner1_x >= 300)) {
            STEP(car.x = to_field(prev_car_x));
        }
        if (HOLDS(corner1_y >= 178)) {
            STEP(car.y = to_field(prev_car_y));
        }
        if (HOLDS(corner2_x >= 300)) {
            STEP(car.x = to_field(prev_car_x));
        }
        if (HOLDS(corner2_y >= 178)) {
            STEP(car.y = to_field(prev_car_y));
        }
        STEP(check_collisions());
    }
}

void set_start_values()
{
    ENTER_ROUTINE;
    STEP(car.x = 100);
    STEP(car.y = 50);
    STEP(heading = 0.1f);
    STEP(turn_step = 0.1f);
    STEP(leg_length = 30);
}
