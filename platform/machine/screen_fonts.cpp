// The code page 437 fonts of the VGA BIOS: 8x8 for the 320x200 screen, 8x16
// (shown doubled in width) for the text screen. Generated at build time out of
// the BIOS image that the package seabios ships.
#include "platform/machine/screen.h"

namespace platform::machine {

const std::uint8_t font8[256][8] = {
#include "platform/vga_font8.inc"
};

const std::uint8_t font16[256][16] = {
#include "platform/vga_font16.inc"
};

}  // namespace platform::machine
