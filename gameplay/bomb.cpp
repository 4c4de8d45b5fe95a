// Collecting the bomb: every police creature leaves the field, the bomb is
// taken off, and the screen's colours flash before the standard ones return.
#include <cmath>

#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/platform.h"
#include "platform/steps.h"

using namespace platform;

void detonate_bomb()
{
    ENTER_ROUTINE;
    float i = 0;
    float pass_no = 0;
    float palette_index = 0;
    float red = 0;
    float green = 0;
    float blue = 0;
    float pause_count = 0;

    STEP(erase_creatures());
    const float last_police = police_count;
    for (i = 1; i <= last_police; i = i + 1) {
        STEP(police(i).x = 0);
    }
    STEP(police_count = 0);
    STEP(erase_bomb());
    STEP(bomb_pos(1) = 0);

    // The flash: every pass raises each component of entries 1 to 189 by one
    // step through the adapter's palette ports, and the data port keeps only
    // the low 6 bits, so a component at 63 wraps to 0. After the 63 passes each
    // component stands one step below where it began. Entry 0, the black of the
    // field, is never touched. The flash takes as long as the machine needs.
    for (pass_no = 1; pass_no <= 63; pass_no = pass_no + 1) {
        for (palette_index = 1; palette_index <= 189; palette_index = palette_index + 1) {
            STEP(write_port(PORT_PALETTE_READ_INDEX, round_half_even(palette_index)));
            STEP(red = static_cast<float>(read_port(PORT_PALETTE_DATA)));
            STEP(green = static_cast<float>(read_port(PORT_PALETTE_DATA)));
            STEP(blue = static_cast<float>(read_port(PORT_PALETTE_DATA)));
            STEP(red = red + 0.5f);
            STEP(green = green + 0.5f);
            STEP(blue = blue + 0.5f);
            STEP(red = std::fabs(red + 0.5f));
            STEP(green = std::fabs(green + 0.5f));
            STEP(blue = std::fabs(blue + 0.5f));
            STEP(write_port(PORT_PALETTE_WRITE_INDEX, round_half_even(palette_index)));
            STEP(write_port(PORT_PALETTE_DATA, round_half_even(red)));
            STEP(write_port(PORT_PALETTE_DATA, round_half_even(green)));
            STEP(write_port(PORT_PALETTE_DATA, round_half_even(blue)));
        }
    }

    // A busy pause, as long as the machine takes to count to 100,000.
    do {
        STEP(pause_count = pause_count + 1);
    } while (!HOLDS(pause_count == 100000));

    STEP(set_palette());
}
