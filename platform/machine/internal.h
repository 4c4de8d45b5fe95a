// What the parts of the emulated machine need of each other.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::internal {

// The ports that the machine's devices serve, each device in its own file; the
// one table of ports.cpp hands them to read_port, write_port and wait_port.
void write_palette_read_index(int byte);   // &H3C7 (palette.cpp)
void write_palette_write_index(int byte);  // &H3C8
int read_palette_data();                   // &H3C9
void write_palette_data(int byte);         // &H3C9
int read_display_status();                 // &H3DA (display_status.cpp)
int read_keyboard_data();                  // &H60 (keyboard.cpp)
// The retrace signal down and nothing remembered (part of the screen's reset).
void reset_display_status();

// The text cursor of the screen in force.
struct TextCursor {
    int row = 1;
    int column = 1;
    bool wrap_pending = false;
};
TextCursor text_cursor();

// The whole screen in force (pixels or cells, cursors), for line input's Backspace,
// which puts back the screen as it was when the input began.
struct ScreenSnapshot {
    std::vector<std::uint8_t> bytes;
    TextCursor cursor;
};
ScreenSnapshot save_screen();
void restore_screen(const ScreenSnapshot& snapshot);

// The cursor that line input shows at the text cursor while it waits.
void show_input_cursor(bool shown);

// Reading the machine (the headless driver and the tests).
int screen_mode();
std::uint8_t pixel(int x, int y);                  // 320x200 screen, 0 off the screen
std::uint8_t cell_char(int row, int column);       // text screen, 1-based
std::uint8_t cell_attribute(int row, int column);
struct Intensity {
    std::uint8_t red, green, blue;
};
Intensity palette_intensity(int entry);            // as stored, 8 bits a component
int component_of_intensity(std::uint8_t intensity);  // as the palette data port reads it, 6 bits
const std::uint8_t* font8_glyph(std::uint8_t code);   // 8 rows, bit 7 the leftmost pixel
const std::uint8_t* font16_glyph(std::uint8_t code);  // 16 rows

// Called on the writing thread after every port write that took effect: the
// tests watch the palette flash and the fade pass by pass through it.
using PortWriteWatcher = void (*)(int port, int value, void* context);
void watch_port_writes(PortWriteWatcher watcher, void* context);
// Called on the reading thread after every read of a port (read_port and each
// read of wait_port) with the value read: the tests watch the car's wait for the
// vertical retrace through it.
using PortReadWatcher = void (*)(int port, int value, void* context);
void watch_port_reads(PortReadWatcher watcher, void* context);

// The machine switched on: the text screen in force with its palette, the
// ports at rest. Whatever starts the machine calls it first (the window; the
// headless driver resets instead, which comes to the same).
void power_on();

// Back to the state in which a program finds the machine: the text screen in
// force, queues empty, no file open, no error pending (each test session starts here).
void reset_screen();
void reset_runtime();

}  // namespace platform::internal
