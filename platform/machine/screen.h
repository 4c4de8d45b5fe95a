// The display adapter's memory, shared by the parts of the machine that draw into
// it (game thread) and the frame builder that reads it (display thread).
//
// Everything the display reads is a relaxed atomic: a pixel store is a plain byte
// move on x86, so drawing costs no more than into a plain array, and the display
// sees every pixel, cell and palette entry either before or after a change, never
// half of one. A switch of screen mode remakes the whole screen; it holds
// `switching`, which the frame builder holds while it builds, so no frame is ever
// built from a half-made screen. The builder only tries it: it never waits for
// the game thread, which a critical error may stop in the middle of a switch.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/display.h"

namespace platform::machine {

// The print window: rows 1 to 24 scroll; row 25 is reached only by locating the cursor.
inline constexpr int print_window_bottom = 24;

// Line input's cursor as the display takes it, in one word so that a frame never
// takes one cursor's cell with another's colour: the cell where the next
// character will go (row by row from 0) | the text colour << 16, which the
// 320x200 screen draws it in; hidden_input_cursor while none shows.
inline constexpr std::int32_t hidden_input_cursor = -1;
inline constexpr std::int32_t input_cursor_word(int cell, int colour)
{
    return cell | (colour & 0xFF) << 16;
}

struct Screen {
    std::atomic<int> mode{0};
    std::mutex switching;

    // The 320x200 screen: palette indices, row by row.
    std::atomic<std::uint8_t> pixels[display::screen_width * display::screen_height];
    // The text screen: character | attribute << 8, row by row.
    std::atomic<std::uint16_t> cells[display::text_columns * display::text_rows];

    // Game thread only.
    int foreground = 7;
    int background = 0;
    int row = 1;
    int column = 1;
    bool wrap_pending = false;
    double graphics_x = 160;  // the graphics cursor, unrounded
    double graphics_y = 100;

    bool input_cursor_on = false;  // line input shows its cursor

    // What the display needs of line input's cursor (see input_cursor_word).
    std::atomic<std::int32_t> input_cursor{hidden_input_cursor};
};

extern Screen screen;

inline std::uint16_t make_cell(std::uint8_t character, std::uint8_t attribute)
{
    return static_cast<std::uint16_t>(character | attribute << 8);
}

// The palette: the 8-bit intensities of each entry as a frame's pixel (display::rgb).
extern std::atomic<std::uint32_t> palette[256];

// The standard VGA default palette as stored: round(v * 255 / 63) of its 6-bit components.
std::uint32_t default_palette_entry(int entry);
void restore_default_palette();
// A 6-bit component (0..63) as the palette data port stores it.
std::uint8_t intensity_of_component(int component);
// The palette data port's indexes back to their power-on state.
void reset_palette_ports();

// The code page 437 fonts of the VGA BIOS, bit 7 the leftmost pixel.
extern const std::uint8_t font8[256][8];
extern const std::uint8_t font16[256][16];

}  // namespace platform::machine
