// The two screens of the display adapter, their text cursor and text output.
//
// Mode 13 is the 320x200 screen of 256 colours, whose text is drawn in 8x8 cells
// on a grid of 40 columns by 25 rows; mode 0 is the text screen, which keeps that
// 40x25 grid of character cells after the 320x200 screen. Text goes to the cursor
// of the screen in force; rows 1 to 24 form the print window, which scrolls.
#include <algorithm>

#include "platform/display.h"
#include "platform/errors.h"
#include "platform/machine/internal.h"
#include "platform/machine/screen.h"
#include "platform/platform.h"
#include "platform/steps.h"

namespace platform {

namespace machine {
Screen screen;
}

namespace {

using machine::screen;
using display::screen_height;
using display::screen_width;
using display::text_columns;
using display::text_rows;

constexpr std::uint8_t blank = ' ';
constexpr auto relaxed = std::memory_order_relaxed;

bool graphics_mode()
{
    return screen.mode.load(relaxed) == MODE_GRAPHICS;
}

// Tells the display where line input's cursor stands: at the insertion point,
// the cell that the next character will take. While a wrap is pending that is
// column 1 of the next row. On the bottom row of the print window the next
// character first scrolls the window, and the line being typed with it, so the
// cursor shows on row 25, just below that line, where the character will stand
// next to it; on row 25, whose next character goes to row 24 after the scroll,
// it shows on row 24.
void publish_input_cursor()
{
    if (!screen.input_cursor_on) {
        screen.input_cursor.store(machine::hidden_input_cursor, relaxed);
        return;
    }
    int row = screen.row;
    int column = screen.column;
    if (screen.wrap_pending) {
        row = row < text_rows ? row + 1 : machine::print_window_bottom;
        column = 1;
    }
    const int cell = (row - 1) * text_columns + (column - 1);
    screen.input_cursor.store(machine::input_cursor_word(cell, screen.foreground), relaxed);
}

// Every cursor move goes through here, so the display always knows where line
// input's cursor stands.
void set_cursor(int row, int column, bool wrap_pending)
{
    screen.row = row;
    screen.column = column;
    screen.wrap_pending = wrap_pending;
    publish_input_cursor();
}

// The attribute of text printed on the text screen: foreground in bits 0-3,
// background in bits 4-6, blinking (a text colour of 16 to 31) in bit 7.
std::uint8_t text_attribute()
{
    return static_cast<std::uint8_t>(screen.foreground % 16 + 16 * (screen.background % 8) +
                                     (screen.foreground >= 16 ? 128 : 0));
}

void fill_pixel_rows(int first_row, int last_row, std::uint8_t colour)
{
    for (int i = first_row * screen_width; i < (last_row + 1) * screen_width; ++i) {
        screen.pixels[i].store(colour, relaxed);
    }
}

void fill_text_rows(int first_row, int last_row, std::uint16_t cell)
{
    for (int i = (first_row - 1) * text_columns; i < last_row * text_columns; ++i) {
        screen.cells[i].store(cell, relaxed);
    }
}

// Drops the old screen and makes the new one, as a switch of mode finds it.
void make_screen(int mode)
{
    if (mode == MODE_GRAPHICS) {
        fill_pixel_rows(0, screen_height - 1, 0);
        screen.foreground = 15;
    } else {
        fill_text_rows(1, text_rows, machine::make_cell(blank, 7));
        screen.foreground = 7;
    }
    screen.background = 0;
    screen.input_cursor_on = false;
    set_cursor(1, 1, false);
    screen.graphics_x = 160;
    screen.graphics_y = 100;
    machine::restore_default_palette();
    screen.mode.store(mode, relaxed);
}

void clear_whole_screen()
{
    if (graphics_mode()) {
        fill_pixel_rows(0, screen_height - 1, static_cast<std::uint8_t>(screen.background));
        screen.graphics_x = 160;
        screen.graphics_y = 100;
    } else {
        fill_text_rows(1, text_rows, machine::make_cell(blank, text_attribute()));
    }
    set_cursor(1, 1, false);
}

// Rows 1 to 24 move up by one; row 24 is blanked in the current colours.
void scroll_print_window()
{
    constexpr int bottom = machine::print_window_bottom;
    if (graphics_mode()) {
        for (int i = 0; i < (bottom - 1) * 8 * screen_width; ++i) {
            screen.pixels[i].store(screen.pixels[i + 8 * screen_width].load(relaxed), relaxed);
        }
        fill_pixel_rows((bottom - 1) * 8, bottom * 8 - 1, static_cast<std::uint8_t>(screen.background));
    } else {
        for (int i = 0; i < (bottom - 1) * text_columns; ++i) {
            screen.cells[i].store(screen.cells[i + text_columns].load(relaxed), relaxed);
        }
        fill_text_rows(bottom, bottom, machine::make_cell(blank, text_attribute()));
    }
}

// Column 1 of the next row; past the bottom of the print window the window
// scrolls and the cursor stays on its bottom row.
void new_line()
{
    if (screen.row >= machine::print_window_bottom) {
        scroll_print_window();
        set_cursor(machine::print_window_bottom, 1, false);
    } else {
        set_cursor(screen.row + 1, 1, false);
    }
}

// The character at the cursor, in the current colours; the cursor stays.
void put_character(std::uint8_t character)
{
    if (graphics_mode()) {
        // An opaque 8x8 cell: the font's pixels in the text colour, the rest in the background.
        const auto foreground = static_cast<std::uint8_t>(screen.foreground);
        const auto background = static_cast<std::uint8_t>(screen.background);
        const std::uint8_t* glyph = machine::font8[character];
        const int left = 8 * (screen.column - 1);
        const int top = 8 * (screen.row - 1);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool set = (glyph[y] & (0x80 >> x)) != 0;
                screen.pixels[(top + y) * screen_width + left + x].store(set ? foreground : background, relaxed);
            }
        }
    } else {
        screen.cells[(screen.row - 1) * text_columns + screen.column - 1].store(
            machine::make_cell(character, text_attribute()), relaxed);
    }
}

// The control codes that move the cursor or clear instead of printing, as the
// print statement of the old machine treats them. Returns true when the code
// started a new line.
bool control_code(std::uint8_t code)
{
    switch (code) {
    case 9: {  // tab: on to the next tab stop, every 8 columns
        const int stop = std::min(text_columns, (screen.column - 1) / 8 * 8 + 9);
        set_cursor(screen.row, stop, false);
        return false;
    }
    case 10:  // line feed
    case 13:  // carriage return
        new_line();
        return true;
    case 11:  // home
        set_cursor(1, 1, false);
        return false;
    case 12:  // form feed: clear
        clear_whole_screen();
        return false;
    case 28:  // right
        set_cursor(screen.row, std::min(screen.column + 1, text_columns), false);
        return false;
    case 29:  // left
        set_cursor(screen.row, std::max(screen.column - 1, 1), false);
        return false;
    case 30:  // up
        set_cursor(std::max(screen.row - 1, 1), screen.column, false);
        return false;
    case 31:  // down
        set_cursor(std::min(screen.row + 1, machine::print_window_bottom), screen.column, false);
        return false;
    default:  // 7, the bell: the machine makes no sound
        return false;
    }
}

bool is_control_code(std::uint8_t code)
{
    return code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
}

}  // namespace

void set_screen_mode(int mode)
{
    if (error_pending()) {
        return;
    }
    // This adapter has these two screens only; modes 3 to 6 and above 13 are
    // what the old machine refused, and the modes between have no screen here.
    if (mode != MODE_TEXT && mode != MODE_GRAPHICS) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    if (mode == screen.mode.load(relaxed)) {
        return;
    }
    // The display builds no frame while the screen is remade.
    const std::lock_guard lock(screen.switching);
    make_screen(mode);
}

void clear_screen()
{
    if (error_pending()) {
        return;
    }
    clear_whole_screen();
}

void set_text_color(int foreground)
{
    if (error_pending()) {
        return;
    }
    const int highest = graphics_mode() ? 255 : 31;
    if (foreground < 0 || foreground > highest) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    screen.foreground = foreground;
    publish_input_cursor();
}

void set_text_color(int foreground, int background)
{
    if (error_pending()) {
        return;
    }
    const bool graphics = graphics_mode();
    if (foreground < 0 || foreground > (graphics ? 255 : 31) || background < 0 ||
        background > (graphics ? 255 : 15)) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    screen.foreground = foreground;
    screen.background = background;
    publish_input_cursor();
}

void locate_cursor(int row, int column)
{
    if (error_pending()) {
        return;
    }
    if (row < 1 || row > text_rows || column < 1 || column > text_columns) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    set_cursor(row, column, false);
}

void fit_print_item(const Text& item)
{
    if (error_pending()) {
        return;
    }
    // Eight pixels a character on the 320x200 screen, one cell on the text screen:
    // the same test in columns.
    const auto length = static_cast<std::int64_t>(item.size());
    if (!screen.wrap_pending && screen.column != 1 && screen.column + length - 1 > text_columns) {
        new_line();
    }
}

void print_text(const Text& text, bool line_end)
{
    if (error_pending()) {
        return;
    }
    if (screen.wrap_pending) {
        if (!text.empty()) {
            new_line();
        } else if (line_end) {
            set_cursor(screen.row, screen.column, false);
        }
    }
    bool just_started_line = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto character = static_cast<std::uint8_t>(text[i]);
        if (is_control_code(character)) {
            just_started_line = control_code(character);
            continue;
        }
        put_character(character);
        just_started_line = false;
        if (screen.column < text_columns) {
            set_cursor(screen.row, screen.column + 1, false);
        } else if (i + 1 < text.size() || line_end) {
            new_line();
            just_started_line = true;
        } else {
            // The last character in column 40: the next non-empty print starts a new line first.
            set_cursor(screen.row, screen.column, true);
        }
    }
    if (line_end && !just_started_line) {
        new_line();
    }
}

// ---------------------------------------------------------------------------

view::TextCursor view::text_cursor()
{
    return {screen.row, screen.column, screen.wrap_pending};
}

machine::ScreenSnapshot machine::save_screen()
{
    ScreenSnapshot snapshot;
    if (graphics_mode()) {
        snapshot.bytes.resize(screen_width * screen_height);
        for (std::size_t i = 0; i < snapshot.bytes.size(); ++i) {
            snapshot.bytes[i] = screen.pixels[i].load(relaxed);
        }
    } else {
        snapshot.bytes.resize(2 * text_columns * text_rows);
        for (std::size_t i = 0; i < text_columns * text_rows; ++i) {
            const std::uint16_t cell = screen.cells[i].load(relaxed);
            snapshot.bytes[2 * i] = static_cast<std::uint8_t>(cell);
            snapshot.bytes[2 * i + 1] = static_cast<std::uint8_t>(cell >> 8);
        }
    }
    snapshot.cursor = view::text_cursor();
    return snapshot;
}

void machine::restore_screen(const ScreenSnapshot& snapshot)
{
    // A snapshot of the other screen (the mode has changed since) is not put back.
    if (graphics_mode() && snapshot.bytes.size() == screen_width * screen_height) {
        for (std::size_t i = 0; i < snapshot.bytes.size(); ++i) {
            screen.pixels[i].store(snapshot.bytes[i], relaxed);
        }
    } else if (!graphics_mode() && snapshot.bytes.size() == 2 * text_columns * text_rows) {
        for (std::size_t i = 0; i < text_columns * text_rows; ++i) {
            screen.cells[i].store(machine::make_cell(snapshot.bytes[2 * i], snapshot.bytes[2 * i + 1]), relaxed);
        }
    } else {
        return;
    }
    set_cursor(snapshot.cursor.row, snapshot.cursor.column, snapshot.cursor.wrap_pending);
}

void machine::show_input_cursor(bool shown)
{
    screen.input_cursor_on = shown;
    publish_input_cursor();
}

int view::screen_mode()
{
    return screen.mode.load(relaxed);
}

std::uint8_t view::pixel(int x, int y)
{
    if (x < 0 || x >= screen_width || y < 0 || y >= screen_height) {
        return 0;
    }
    return screen.pixels[y * screen_width + x].load(relaxed);
}

std::uint8_t view::cell_char(int row, int column)
{
    if (row < 1 || row > text_rows || column < 1 || column > text_columns) {
        return 0;
    }
    return static_cast<std::uint8_t>(screen.cells[(row - 1) * text_columns + column - 1].load(relaxed));
}

std::uint8_t view::cell_attribute(int row, int column)
{
    if (row < 1 || row > text_rows || column < 1 || column > text_columns) {
        return 0;
    }
    return static_cast<std::uint8_t>(screen.cells[(row - 1) * text_columns + column - 1].load(relaxed) >> 8);
}

const std::uint8_t* view::font8_glyph(std::uint8_t code)
{
    return machine::font8[code];
}

const std::uint8_t* view::font16_glyph(std::uint8_t code)
{
    return machine::font16[code];
}

// At power-on the text screen is in force, blank, with the default palette.
void runtime::power_on()
{
    const std::lock_guard lock(screen.switching);
    fill_pixel_rows(0, screen_height - 1, 0);
    make_screen(MODE_TEXT);
    machine::reset_palette_ports();
    machine::reset_display_status();
    view::watch_port_writes(nullptr, nullptr);
    view::watch_port_reads(nullptr, nullptr);
}

}  // namespace platform
