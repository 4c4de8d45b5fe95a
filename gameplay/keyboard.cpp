// The keyboard during play. The arrow keys are read from the keyboard's
// scan-code port, which keeps returning a held key's make code; Escape, P and
// the cheat word come from the key queue, one key a pass.
#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/platform.h"
#include "platform/steps.h"

using namespace platform;

namespace {

// Typed as the first keys of a game, it freezes the creatures. Its P pauses the
// game like any other, so one extra key must follow it.
const Text cheat_word = "SNORGLEWIMPDUFTER";

}  // namespace

void read_keyboard()
{
    ENTER_ROUTINE;
    Text key_text;
    float scan_code = 0;
    // Until the first arrow key of the game no pass returns, so the first picture stands still.
    for (;;) {
        STEP(key_text = read_key());
        STEP(key_text = upper_case(key_text));
        STEP(typed_text = concat_strings(typed_text, key_text));
        if (HOLDS(strings_equal(typed_text, cheat_word))) {
            STEP(creature_count = 0);
            STEP(typed_text = "");
        }
        STEP(scan_code = static_cast<float>(read_port(PORT_KEYBOARD_DATA)));
        if (HOLDS(scan_code == SCAN_LEFT)) {
            STEP(erase_car());
            STEP(heading = heading - turn_step);
            STEP(erased_by_turn = 1);
            break;
        }
        if (HOLDS(scan_code == SCAN_RIGHT)) {
            STEP(erase_car());
            STEP(heading = heading + turn_step);
            STEP(erased_by_turn = 1);
            break;
        }
        if (HOLDS(scan_code == SCAN_UP)) {
            STEP(move_delay = 0);
            break;
        }
        // When the restart fails and the player goes on, the pass goes on as if
        // Escape had not been pressed.
        if (HOLDS(strings_equal(key_text, char_string(27)))) {
            STEP(run_program(own_executable));
        }
        // The key that ends the pause is dropped.
        if (HOLDS(strings_equal(key_text, "P"))) {
            while (HOLDS(strings_equal(read_key(), ""))) {
            }
        }
        if (HOLDS(play_started != 0)) {
            break;
        }
    }

    if (HOLDS(play_started == 0)) {
        STEP(play_started = 1);
    }
    // Whatever else was typed during the frame is dropped.
    while (HOLDS(!strings_equal(read_key(), ""))) {
    }
}
