// The play mode, chosen by the one word on the command line.
#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/platform.h"
#include "platform/steps.h"

using namespace platform;

// A word counts only as the whole command line, in capitals or small letters;
// anything else leaves the normal game of the reset.
void read_mode_word()
{
    ENTER_ROUTINE;
    Text upper_command;
    STEP(upper_command = upper_case(command_line()));
    if (HOLDS(strings_equal(upper_command, "GLIMMERFOXTAD"))) {
        STEP(game_mode = MODE_ONE_POLICE);
    }
    if (HOLDS(strings_equal(upper_command, "PLONKWHISTLE"))) {
        STEP(game_mode = MODE_FIFTY_POINTS);
    }
    if (HOLDS(strings_equal(upper_command, "DRUMBLEQUOIT"))) {
        STEP(game_mode = MODE_BOMB_EVERY_KILL);
    }
    if (HOLDS(strings_equal(upper_command, "VIRBLE"))) {
        STEP(game_mode = MODE_NO_POLICE);
    }
}
