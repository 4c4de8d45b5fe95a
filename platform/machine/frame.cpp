// The picture that the monitor shows, built from the screen memory through the
// palette of this moment: the 320x200 screen as 2x2 frame pixels a pixel, the
// text screen as 40x25 cells of 16x16 (the 8x16 glyph doubled in width).
#include <algorithm>
#include <bit>
#include <mutex>

#include "platform/display.h"
#include "platform/machine/screen.h"

namespace platform::display {

namespace {

using machine::screen;
constexpr auto relaxed = std::memory_order_relaxed;

static_assert(std::endian::native == std::endian::little,
              "a frame pixel holds red, green, blue, 255 in memory order");

// The cell of line input's cursor in this phase of the blink, -1 for none; and
// its colour on the 320x200 screen.
struct InputCursor {
    int cell = -1;
    std::uint8_t colour = 0;
};

InputCursor input_cursor(bool blink_on)
{
    const std::int32_t word = screen.input_cursor.load(relaxed);
    if (!blink_on || word == machine::hidden_input_cursor) {
        return {};
    }
    return {word & 0xFFFF, static_cast<std::uint8_t>(word >> 16)};
}

// Line input's cursor on the 320x200 screen is the bottom pixel row of its 8x8
// cell (where the underscore stands) in the text colour, blinking; the frame
// shows it over the screen memory, which keeps its pixels.
void build_graphics(Frame& frame, const std::uint32_t (&colours)[256], bool blink_on)
{
    for (int y = 0; y < screen_height; ++y) {
        std::uint32_t* row = &frame.pixel[2 * y * frame_width];
        for (int x = 0; x < screen_width; ++x) {
            const std::uint32_t colour = colours[screen.pixels[y * screen_width + x].load(relaxed)];
            row[2 * x] = colour;
            row[2 * x + 1] = colour;
        }
        std::copy(row, row + frame_width, row + frame_width);
    }
    const InputCursor cursor = input_cursor(blink_on);
    if (cursor.cell >= 0) {
        const int left = 16 * (cursor.cell % text_columns);
        const int top = 16 * (cursor.cell / text_columns);
        for (int y = top + 14; y < top + 16; ++y) {
            std::fill_n(&frame.pixel[y * frame_width + left], 16, colours[cursor.colour]);
        }
    }
}

// Attribute: foreground in bits 0-3, background in bits 4-6; bit 7 blinks the
// character. Line input's cursor is an underline on the cell's two bottom rows,
// in the cell's foreground colour, blinking with the text.
void build_text(Frame& frame, const std::uint32_t (&colours)[256], bool blink_on)
{
    const int cursor_cell = input_cursor(blink_on).cell;
    for (int cell_row = 0; cell_row < text_rows; ++cell_row) {
        for (int cell_column = 0; cell_column < text_columns; ++cell_column) {
            const int i = cell_row * text_columns + cell_column;
            const std::uint16_t cell = screen.cells[i].load(relaxed);
            const auto character = static_cast<std::uint8_t>(cell);
            const auto attribute = static_cast<std::uint8_t>(cell >> 8);
            const std::uint32_t foreground = colours[attribute & 15];
            const std::uint32_t background = colours[attribute >> 4 & 7];
            const bool hidden = (attribute & 128) != 0 && !blink_on;
            const std::uint8_t* glyph = machine::font16[character];
            for (int y = 0; y < 16; ++y) {
                std::uint8_t bits = hidden ? 0 : glyph[y];
                if (i == cursor_cell && y >= 14) {
                    bits = 0xFF;
                }
                std::uint32_t* out = &frame.pixel[(16 * cell_row + y) * frame_width + 16 * cell_column];
                for (int x = 0; x < 8; ++x) {
                    const std::uint32_t colour = (bits & (0x80 >> x)) != 0 ? foreground : background;
                    out[2 * x] = colour;
                    out[2 * x + 1] = colour;
                }
            }
        }
    }
}

}  // namespace

bool build_frame(Frame& frame, bool blink_on)
{
    // A switch of screen mode waits until this build is finished; the display
    // waits for no switch. A game thread stopped in the middle of one by a
    // critical error holds the screen for good, and the frame of the box keeps
    // the last picture under it.
    const std::unique_lock lock(screen.switching, std::try_to_lock);
    if (!lock.owns_lock()) {
        return false;
    }
    std::uint32_t colours[256];
    for (int entry = 0; entry < 256; ++entry) {
        colours[entry] = machine::palette[entry].load(relaxed);
    }
    if (screen.mode.load(relaxed) == 13) {
        build_graphics(frame, colours, blink_on);
    } else {
        build_text(frame, colours, blink_on);
    }
    return true;
}

}  // namespace platform::display
