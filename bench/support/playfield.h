// The benches' start of a game: run_game's start-up without the menu, up to the
// playfield's frame, with the car at its start and standing.
#pragma once

#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/platform.h"

namespace bench_support {

inline void set_up_playfield()
{
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    reset_game_state();
    creature_count = 6;
    build_images();
    set_start_values();
    move_delay = 10;
    standing_delay = 10;
    draw_playfield_frame();
}

}  // namespace bench_support
