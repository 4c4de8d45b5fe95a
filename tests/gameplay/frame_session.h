// A whole game on the headless machine, brought through the menu to the points
// that the frame tests look at.
#pragma once

#include <functional>

#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/headless/headless.h"
#include "tests/support/program_folder.h"

namespace frame_session {

using platform::headless::Key;
using platform::headless::Options;
using platform::headless::Session;

using test_support::create_own_executable;

// Starts run_game and takes the menu's first choice; holds the game on the
// instructions screen, where the start-up values are set and nothing is placed yet.
inline void start_to_instructions(Session& session)
{
    session.start(run_game);
    session.run_until_key_wait();  // the menu
    session.tap(Key::digit_1);
    session.run_until_key_wait();  // the instructions wait for Enter
}

// Leaves the instructions; holds the game in the first picture's wait for an
// arrow key. `before_play` runs while the instructions wait.
inline void start_to_first_picture(Session& session, const std::function<void()>& before_play = {})
{
    start_to_instructions(session);
    if (before_play) {
        before_play();
    }
    session.tap(Key::enter);
    session.run_until_key_wait();
}

}  // namespace frame_session
