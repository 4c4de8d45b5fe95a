// What stands around the playfield: its outline, the blue strips above and
// below it, and the score line in the top strip.
#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/platform.h"
#include "platform/steps.h"

using namespace platform;

// The outline spans the whole width, so each fill covers just its strip.
void draw_playfield_frame()
{
    ENTER_ROUTINE;
    STEP(draw_line(0, 9, 319, 182, 8, LineKind::box));
    STEP(flood_fill(10, 183, 1, 8));
    STEP(flood_fill(1, 1, 1, 8));
}

// Nothing clears the line first: a shorter number text leaves the cells after
// it as the longer one left them.
void print_score_line()
{
    ENTER_ROUTINE;
    STEP(locate_cursor(1, 10));
    STEP(fit_print_item("PISTEET:"));
    STEP(print_text("PISTEET:", false));
    STEP(fit_print_item(number_to_text(score) + " "));
    STEP(print_text(number_to_text(score) + " ", false));
    STEP(print_text("", true));
}
