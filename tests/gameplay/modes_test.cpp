// The play mode from the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/headless/headless.h"

namespace {

using platform::headless::Options;
using platform::headless::Session;

// One command line and the game_mode that read_mode_word must leave after it; EXPECT_EQ compares
// the float exactly, so the mode constants must match bit for bit.
struct ModeCase {
    std::vector<std::string> arguments;
    float mode;
};

TEST(ModesWord, SelectsTheModeOnlyAsTheWholeCommandLine)
{
    // The word matches in any letter case, but only as the sole argument spelled exactly: a second
    // argument before or after it, a space inside or in front, one letter more or less, an empty
    // argument or an unknown word all give MODE_NORMAL.
    const ModeCase cases[] = {
        {{}, MODE_NORMAL},
        {{"GLIMMERFOXTAD"}, MODE_ONE_POLICE},
        {{"PLONKWHISTLE"}, MODE_FIFTY_POINTS},
        {{"DRUMBLEQUOIT"}, MODE_BOMB_EVERY_KILL},
        {{"VIRBLE"}, MODE_NO_POLICE},
        {{"virble"}, MODE_NO_POLICE},
        {{"Glimmerfoxtad"}, MODE_ONE_POLICE},
        {{"VIRBLE", "X"}, MODE_NORMAL},
        {{"X", "VIRBLE"}, MODE_NORMAL},
        {{"VIR BLE"}, MODE_NORMAL},
        {{"VIRBLES"}, MODE_NORMAL},
        {{"VIRBL"}, MODE_NORMAL},
        {{" VIRBLE"}, MODE_NORMAL},
        {{""}, MODE_NORMAL},
        {{"SNORGLEWIMPDUFTER"}, MODE_NORMAL},
    };
    for (const ModeCase& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) {
            // The brackets mark where each argument begins and ends, so {"VIRBLE", "X"} shows as
            // [VIRBLE][X] and an empty argument as [].
            shown += "[" + argument + "]";
        }
        Options options;
        options.arguments = c.arguments;
        Session session(options);
        reset_game_state();
        read_mode_word();
        EXPECT_EQ(game_mode, c.mode) << "arguments " << shown;
    }
}

// DRUMBLE is only the start of DRUMBLEQUOIT, so no word matches; a mode set by hand after the
// reset survives, which shows game_mode is written only on a match.
TEST(ModesWord, LeavesTheResetModeWhenNoWordHolds)
{
    Options options;
    options.arguments = {"DRUMBLE"};
    Session session(options);
    reset_game_state();
    game_mode = MODE_FIFTY_POINTS;  // what no word writes stays
    read_mode_word();
    EXPECT_EQ(game_mode, MODE_FIFTY_POINTS);
}

}  // namespace
