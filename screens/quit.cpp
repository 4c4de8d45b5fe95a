// The quit path: the disclaimer until J, the credits until Enter, then the end.
#include "platform/platform.h"
#include "platform/steps.h"
#include "screens/print_statement.h"
#include "screens/screens.h"

using namespace platform;

void show_disclaimer_and_quit()
{
    Text quit_key;
    ENTER_ROUTINE;
    STEP(set_screen_mode(MODE_TEXT));
    STEP(clear_screen());
    STEP(print_line("HUOM!"));
    STEP(print_line("TÄMÄN PELIN HAHMOT OVAT"_cp437));
    STEP(print_line("TÄYSIN KEKSITTYJÄ.JOS JOKU SAMANNIMINEN"_cp437));
    STEP(print_line("TAI SAMANLAINEN HENKILÖ ON OLEMASSA,ON"_cp437));
    STEP(print_line("SE SILKKA SATTUMA. "));
    STEP(print_line("ESIM. UTTRO VIRNALA (ZUKIS) ON TÄYSIN "_cp437));
    // Forty characters: the last fills the row and the line end only starts the
    // next row, so row 8 follows without an empty row between.
    STEP(print_line("KEKSITTY HENKILÖ. TÄMÄ PELI ON FREEWAREA"_cp437));
    STEP(print_line("ELI SITÄ SAA LEVITTÄÄ VAPAASTI,"_cp437));
    STEP(print_line("KUNHAN KOODIA EI MUUTETA."));
    STEP(print_line("(PAINA J)"));
    do {
        STEP(quit_key = read_key());
    } while (!HOLDS(strings_equal(quit_key, "j") || strings_equal(quit_key, "J")));
    STEP(clear_screen());
    STEP(print_line("Vorpex"));
    STEP(print_line(""));
    STEP(print_line("Tehnyt ZORKKELI 1998"));
    do {
        STEP(quit_key = read_key());
    } while (!HOLDS(strings_equal(quit_key, char_string(13))));
    STEP(end_program());
}
