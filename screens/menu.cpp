// The main menu with its line-art title, and the instructions before play.
#include "gameplay/game_state.h"
#include "platform/platform.h"
#include "platform/steps.h"
#include "screens/print_statement.h"
#include "screens/screens.h"

using namespace platform;

namespace {

// The title's first half, V, O and R, as line art in colour 1 within the band
// x 48 to 207, y 28 to 61: hollow strokes between single-pixel lines, serif bars
// of 13x3 at the tops and feet of the strokes, and the O as one circle whose
// sides are thickened by an inner line each. The R's stem line is drawn whole
// and the last, black box cuts it where the lower stroke of the bowl joins the
// stem, so that stroke runs into the stem.
void draw_title()
{
    ENTER_ROUTINE;
    // V: a broad left stroke, a thin right one
    STEP(draw_line(48, 28, 60, 30, 1, LineKind::filled_box));
    STEP(draw_line_to(74, 54, 1));
    STEP(draw_line(50, 31, 74, 61, 1));
    STEP(draw_line_to(93, 31, 1));
    STEP(draw_line(87, 28, 99, 30, 1, LineKind::filled_box));
    // O
    STEP(draw_circle(128, 45, 19, 1));
    STEP(draw_line(113, 38, 113, 52, 1));
    STEP(draw_line(143, 38, 143, 52, 1));
    // R: serifs of the stem and of the leg
    STEP(draw_line(156, 28, 168, 30, 1, LineKind::filled_box));
    STEP(draw_line(156, 59, 168, 61, 1, LineKind::filled_box));
    STEP(draw_line(193, 59, 205, 61, 1, LineKind::filled_box));
    // the stem
    STEP(draw_line(158, 31, 158, 58, 1));
    STEP(draw_line(166, 34, 166, 58, 1));
    // the bowl's outer edge and the leg
    STEP(draw_line(169, 28, 192, 28, 1));
    STEP(draw_line_to(200, 36, 1));
    STEP(draw_line(200, 37, 192, 45, 1));
    STEP(draw_line(192, 45, 203, 58, 1));
    STEP(draw_line(183, 45, 195, 58, 1));
    STEP(draw_line(167, 45, 183, 45, 1));
    // the bowl's counter
    STEP(draw_line(167, 34, 188, 34, 1));
    STEP(draw_line(189, 35, 189, 40, 1));
    STEP(draw_line(167, 41, 188, 41, 1));
    STEP(draw_line(166, 42, 166, 44, 0, LineKind::filled_box));
}

}  // namespace

void show_menu()
{
    Text menu_key;
    ENTER_ROUTINE;
draw_menu:
    STEP(clear_screen());
    STEP(draw_title());
    STEP(set_text_color(4));
    STEP(locate_cursor(9, 15));
    STEP(print_line("PEX"));
    STEP(locate_cursor(15, 10));
    STEP(print_line("1 ALOITA PELI"));
    STEP(locate_cursor(16, 10));
    STEP(print_line("2 PARHAAT 10 PELAAJAA"));
    STEP(locate_cursor(17, 10));
    STEP(print_line("3 LOPETA"));
    STEP(locate_cursor(1, 18));
    STEP(set_text_color(4));
    STEP(print_item("TEHNYT "));
    STEP(set_text_color(2));
    STEP(print_line("ZORKKELI 1998"));

    // One key a pass, without waiting; every key but 1, 2 and 3 is used up.
    for (;;) {
        STEP(menu_key = read_key());
        if (HOLDS(strings_equal(menu_key, "1"))) {
            break;
        }
        if (HOLDS(strings_equal(menu_key, "2"))) {
            STEP(score = 0);
            STEP(show_top_ten());
            goto draw_menu;
        }
        if (HOLDS(strings_equal(menu_key, "3"))) {
            STEP(show_disclaimer_and_quit());
        }
    }

    STEP(set_screen_mode(MODE_TEXT));
    STEP(clear_screen());
    STEP(print_line("Tässä pelissä on tarkoitus"_cp437));
    STEP(print_line("ajaa niin monen zukiksen"_cp437));
    STEP(print_line("päältä kuin mahdollista."_cp437));
    STEP(print_line("Ohjaa autoa nuolinäppäimillä,"_cp437));
    STEP(print_line("painamalla eteenpäin, auto lähtee"_cp437));
    STEP(print_line("liikkeelle, mutta et voi enää"_cp437));
    STEP(print_line("pysäyttää sitä! Kun olet ajanut"_cp437));
    STEP(print_line(integer_to_text(6) + " ", ":N zukiksen päälle,"_cp437));
    STEP(print_line("ilmestyy pelikentälle poliisizukis,"_cp437));
    STEP(print_line("joita pitää varoa.Aina tasaisin väli-"_cp437));
    STEP(print_line("ajoin ruudulle ilmestyy pommeja."_cp437));
    STEP(print_line("Niitä keräämällä kaikki poliisizukik-"_cp437));
    STEP(print_line("set räjähtävät.Joka zukiksesta"_cp437));
    STEP(print_line("saat yhden pisteen! Onnea matkaan!!!"_cp437));

    do {
        STEP(menu_key = read_key());
    } while (!HOLDS(strings_equal(menu_key, char_string(13))));

    STEP(set_screen_mode(MODE_GRAPHICS));
    STEP(clear_screen());
}
