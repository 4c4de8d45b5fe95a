// The top-ten table and its file, SCORES.DAT beside the program.
//
// The file holds twenty lines, each ended by CR LF: the name of entry k on line
// 2k - 1, its score's text and a blank on line 2k. The entries stand in the
// order of the file and are never sorted; a new result takes the place of the
// first entry whose score is at most its own.
#include "gameplay/game_state.h"
#include "platform/arrays.h"
#include "platform/platform.h"
#include "platform/steps.h"
#include "screens/print_statement.h"
#include "screens/screens.h"

using namespace platform;

namespace {

const Text top_ten_file = "SCORES.DAT";
const Text install_path_file = "C:\\VOXPATH.TXT";

// The line under which a name is written. A name that holds a comma, or whose
// first character after its blanks is a double quote, would not read back as one
// field: such a name is written between double quotes, without the double quotes
// it holds, since none can stand inside them. The byte 26 would end the file for
// the reader and is left out of every name. Every other name is written exactly
// as typed.
Text name_line(const Text& name)
{
    Text kept;
    for (const char byte : name) {
        if (byte != 26) {
            kept += byte;
        }
    }
    const auto first = kept.find_first_not_of(" \t");
    const bool quote_first = first != Text::npos && kept[first] == '"';
    if (kept.find(',') == Text::npos && !quote_first) {
        return kept;
    }
    Text quoted = "\"";
    for (const char byte : kept) {
        if (byte != '"') {
            quoted += byte;
        }
    }
    return quoted + "\"";
}

}  // namespace

void show_top_ten()
{
    Array<Text, 0, 10> top_names{};
    Array<float, 0, 10> top_scores{};
    float table_row = 0;
    float new_rank = 0;
    Text player_name;
    Text table_key;
    ENTER_ROUTINE;

    STEP(open_file(top_ten_file, FileMode::input, 1));
    for (table_row = 1; table_row <= 10; table_row = table_row + 1) {
        STEP(input_text_field(1, top_names(table_row)));
        STEP(top_scores(table_row) = input_number_field(1));
    }
    STEP(close_files());
    STEP(set_text_color(8));

    for (table_row = 1; table_row <= 10; table_row = table_row + 1) {
        if (HOLDS(score >= top_scores(table_row))) {
            STEP(new_rank = table_row);
            break;
        }
    }

    if (HOLDS(new_rank > 0)) {
        STEP(clear_screen());
        STEP(print_line("ONNITTELUNI!PÄÄSIT SIJALLE "_cp437, concat_strings(number_to_text(new_rank), " ")));
        STEP(print_item("NIMESI:"));
        STEP(input_line(player_name, true));
        if (HOLDS(strings_equal(upper_case(player_name), "VUMO"))) {
            STEP(player_name = "JARP");
        }
        STEP(top_scores(new_rank) = score);
        STEP(top_names(new_rank) = player_name);

        // The runtime holds the new table back until the close, which puts it in
        // place whole (beside the old one, or over it): a closed window or a
        // killed program before then, or a disk too full for it, leaves the old
        // table as it was.
        STEP(open_file(top_ten_file, FileMode::output, 1));
        for (table_row = 1; table_row <= 10; table_row = table_row + 1) {
            STEP(print_to_file(1, name_line(top_names(table_row)), false, true));
            STEP(print_to_file(1, number_to_text(top_scores(table_row)), true, true));
        }
        STEP(close_files());
    }

    STEP(clear_screen());
    STEP(locate_cursor(3, 10));
    STEP(print_line("10 PARASTA KAAHARIA"));
    STEP(locate_cursor(5, 2));
    STEP(print_line("NIMI                         PISTEET"));
    STEP(open_file(top_ten_file, FileMode::input, 1));
    for (table_row = 1; table_row <= 10; table_row = table_row + 1) {
        STEP(input_text_field(1, top_names(table_row)));
        STEP(top_scores(table_row) = input_number_field(1));
        STEP(locate_cursor(round_half_even(table_row + 6), 1));
        STEP(print_line(top_names(table_row)));
        STEP(locate_cursor(round_half_even(table_row + 6), 30));
        STEP(print_line(concat_strings(number_to_text(top_scores(table_row)), " ")));
    }
    STEP(close_files());

    do {
        STEP(table_key = read_key());
    } while (!HOLDS(strings_equal(table_key, char_string(13))));
}

// Nothing in the game calls this routine; it is kept as the old game had it.
void check_score_file()
{
    Text install_folder;
    ENTER_ROUTINE;
    STEP(open_file(install_path_file, FileMode::input, 1));
    STEP(input_text_field(1, install_folder));
    STEP(close_files());
    STEP(change_directory(install_folder));
    STEP(open_file(top_ten_file, FileMode::input, 1));
    if (HOLDS(at_end_of_file(1))) {
        STEP(set_screen_mode(MODE_TEXT));
        STEP(clear_screen());
        STEP(set_text_color(4));
        STEP(print_line("EN LÖYDÄ -SCORES.DAT- TIEDOSTOA."_cp437));
        STEP(close_files());
        STEP(delete_file(top_ten_file));
        STEP(end_program());
    }
    STEP(close_files());
}
