// Reading the machine without changing it (platform::view): the screen in force,
// its cells and pixels, the palette, the fonts, the text cursor, the keyboard's
// state, and the port accesses as they happen. For the window's boxes, the
// headless driver, the benches and the tests; the game itself reads the machine
// through platform.h.
#pragma once

#include <cstdint>

namespace platform::view {

// ---------------------------------------------------------------------------
// The screens (their sizes are in platform/display.h)

int screen_mode();
std::uint8_t pixel(int x, int y);             // 320x200 screen, 0 off the screen
std::uint8_t cell_char(int row, int column);  // text screen, 1-based
std::uint8_t cell_attribute(int row, int column);
struct Intensity {
    std::uint8_t red, green, blue;
};
Intensity palette_intensity(int entry);               // as stored, 8 bits a component
int component_of_intensity(std::uint8_t intensity);   // as the palette data port reads it, 6 bits
const std::uint8_t* font8_glyph(std::uint8_t code);   // 8 rows, bit 7 the leftmost pixel
const std::uint8_t* font16_glyph(std::uint8_t code);  // 16 rows

// The text cursor of the screen in force.
struct TextCursor {
    int row = 1;
    int column = 1;
    bool wrap_pending = false;
};
TextCursor text_cursor();

// ---------------------------------------------------------------------------
// The keyboard and the end of the program

// Number of keys that wait in the key queue.
int keys_waiting();
// The Pause key holds the game.
bool paused();
// True once a request to end has been raised (the window closed, end_program, No
// at a report, a started program).
bool end_requested();

// ---------------------------------------------------------------------------
// The ports as they are used

// Called on the writing thread after every port write that took effect: the
// tests watch the palette flash and the fade pass by pass through it.
using PortWriteWatcher = void (*)(int port, int value, void* context);
void watch_port_writes(PortWriteWatcher watcher, void* context);
// Called on the reading thread after every read of a port (read_port and each
// read of wait_port) with the value read: the tests watch the car's wait for the
// vertical retrace through it.
using PortReadWatcher = void (*)(int port, int value, void* context);
void watch_port_reads(PortReadWatcher watcher, void* context);

}  // namespace platform::view
