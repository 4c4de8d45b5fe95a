// The game over: the playfield fades to black, the story of the crash flashes in
// changing colours until Enter, the top-ten table follows and the game starts
// itself afresh.
#include <cmath>

#include "gameplay/game_state.h"
#include "platform/platform.h"
#include "platform/steps.h"
#include "screens/print_statement.h"
#include "screens/screens.h"

using namespace platform;

// The playfield darkens to black in 63 passes, back to back with no wait, and
// the default palette returns at the end, while the field is still on screen.
// A pass takes every component of palette entries 1 to 189 one step darker
// through the adapter's palette ports: a write to &H3C7 sets the entry that
// &H3C9 reads from, a write to &H3C8 the one that it writes to; each entry gives
// and takes red, green and blue, and the index then moves on by one.
// |c - 0.5 - 0.5| makes a component that has reached 0 come back as 1 in the
// next pass, so dark entries flicker between 0 and 1. Entry 0, the background,
// is set black after every pass; 190 to 255 are never touched.
void fade_palette_out()
{
    float pass_no = 0;
    float palette_index = 0;
    float red = 0;
    float green = 0;
    float blue = 0;
    ENTER_ROUTINE;
    for (pass_no = 1; pass_no <= 63; pass_no = pass_no + 1) {
        for (palette_index = 1; palette_index <= 189; palette_index = palette_index + 1) {
            STEP(write_port(PORT_PALETTE_READ_INDEX, round_half_even(palette_index)));
            STEP(red = static_cast<float>(read_port(PORT_PALETTE_DATA)));
            STEP(green = static_cast<float>(read_port(PORT_PALETTE_DATA)));
            STEP(blue = static_cast<float>(read_port(PORT_PALETTE_DATA)));
            STEP(red = red - 0.5f);
            STEP(green = green - 0.5f);
            STEP(blue = blue - 0.5f);
            STEP(red = std::abs(red - 0.5f));
            STEP(green = std::abs(green - 0.5f));
            STEP(blue = std::abs(blue - 0.5f));
            STEP(write_port(PORT_PALETTE_WRITE_INDEX, round_half_even(palette_index)));
            STEP(write_port(PORT_PALETTE_DATA, round_half_even(red)));
            STEP(write_port(PORT_PALETTE_DATA, round_half_even(green)));
            STEP(write_port(PORT_PALETTE_DATA, round_half_even(blue)));
        }
        STEP(set_palette(0, 0));
    }
    STEP(set_palette());
}

void show_game_over()
{
    float message_colour = 0;
    Text game_over_key;
    ENTER_ROUTINE;
    STEP(fade_palette_out());
    STEP(clear_screen());
    STEP(set_screen_mode(MODE_TEXT));
    // One pass a retrace. GAME OVER is printed before the pass sets its colour,
    // so it always shows the story's colour of the pass before.
    do {
        STEP(wait_port(PORT_DISPLAY_STATUS, 8));
        STEP(locate_cursor(10, 15));
        STEP(print_line("GAME OVER"));
        STEP(end_line());
        STEP(set_text_color(round_half_even(message_colour)));
        STEP(print_line("Ajoit poliisizukiksen päälle!"_cp437));
        STEP(print_line("Poliisizukis suuttui ja istahti autosi"_cp437));
        STEP(print_line("päälle!Zukis painoi ainakin tonnin ja "_cp437));
        STEP(print_line("autosi muistuttaa nyt rypistynyttä "_cp437));
        STEP(print_line("sardiinirasiaa!"_cp437));
        STEP(message_colour = message_colour + 1);
        if (HOLDS(message_colour == 15)) {
            STEP(message_colour = 1);
        }
        STEP(game_over_key = read_key());
    } while (!HOLDS(strings_equal(game_over_key, char_string(13))));
    STEP(show_top_ten());
    STEP(run_program(own_executable));
}
