// What the monitor shows: the seam between the emulated display adapter and the
// window's display thread.
#pragma once

#include <cstdint>

namespace platform::display {

// The adapter's two screens: the 320x200 screen, a palette index a pixel, and the
// text screen of 40x25 cells.
inline constexpr int screen_width = 320;
inline constexpr int screen_height = 200;
inline constexpr int text_columns = 40;
inline constexpr int text_rows = 25;

// Both screens come out at 640x400: the 320x200 screen as 2x2 pixels a pixel,
// the 40x25 text screen as cells of 16x16 pixels (the 8x16 glyph doubled in width).
inline constexpr int frame_width = 2 * screen_width;
inline constexpr int frame_height = 2 * screen_height;
static_assert(16 * text_columns == frame_width && 16 * text_rows == frame_height);

// One picture, row by row from the top; each pixel the bytes red, green, blue,
// 255 in memory order (what OpenGL takes as RGBA, unsigned bytes), the palette's
// stored 8-bit intensities unchanged.
struct Frame {
    std::uint32_t pixel[frame_width * frame_height];
};

// A frame's pixel of these 8-bit intensities: red | green << 8 | blue << 16 |
// 255 << 24, the bytes in the order above. The palette stores its entries so.
constexpr std::uint32_t rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return 0xFF000000u | std::uint32_t{blue} << 16 | std::uint32_t{green} << 8 | red;
}

// Builds the picture of the screen in force through the palette of this moment.
// `blink_on` is the phase of blinking text (attributes of 128 and up) and of the
// cursor that line input shows. Called on the display thread; a switch of screen
// mode waits until a build under way is finished, and a build while the screen is
// being switched builds nothing: false, and the frame stays as it was.
bool build_frame(Frame& frame, bool blink_on);

// The vertical retrace: raised by the display once per pass, retrace_hz times a
// second, the pace of a 60 Hz VGA picture.
inline constexpr int retrace_hz = 60;
void raise_vertical_retrace();

}  // namespace platform::display
