// The standard VGA default palette: the sixteen CGA colours, a grey ramp, nine hue
// wheels of 24 colours and eight blacks, as 6-bit components. Generated at build
// time out of the BIOS image that the package seabios ships.
#include "platform/machine/screen.h"

namespace platform::machine {

namespace {

constexpr std::uint8_t default_components[256 * 3] = {
#include "platform/vga_palette.inc"
};

// round(v * 255 / 63); v * 255 / 63 never falls on a half, so this is exact.
constexpr std::uint8_t eight_bits(std::uint8_t component)
{
    return static_cast<std::uint8_t>((component * 255 + 31) / 63);
}

}  // namespace

std::uint32_t default_palette_entry(int entry)
{
    const std::uint8_t* rgb = &default_components[3 * entry];
    return display::rgb(eight_bits(rgb[0]), eight_bits(rgb[1]), eight_bits(rgb[2]));
}

}  // namespace platform::machine
