// The runtime the game runs on: an early-1990s PC as the game sees it.
//
// A 320x200 screen of 256 palette colours (mode 13) and a 40x25 text screen
// (mode 0), drawing primitives, capture and replay of screen rectangles, the
// display adapter's palette and retrace ports, the keyboard's key queue beside
// its scan-code port, a clock, random numbers, sequential text files, the
// command line and the start of programs.
//
// Everything here is called from the game thread. While an error waits for its
// report (see steps.h) every operation returns at once without effect.
// Coordinates are handed over as the game holds them and rounded here.
#pragma once

#include <cstdint>
#include <span>

#include "platform/image_buffer.h"
#include "platform/text.h"

namespace platform {

// ---------------------------------------------------------------------------
// Numbers

// The nearest whole number, ties to the even neighbour (2.5 gives 2, -1.5 gives -2).
std::int32_t round_half_even(float value);
std::int64_t round_half_even(long double value);

// The largest whole number not above the value.
double floor(double value);

// Sets the calling thread's floating-point unit to extended precision (a 64-bit
// significand), rounding to nearest: the game evaluates its expressions so.
void set_extended_precision();

// ---------------------------------------------------------------------------
// The game's thread, errors and the end

// Raises error `number` (platform/errors.h; below 1 counts as 5). The report
// follows at the check after the step (steps.h); an error raised while one is
// pending is dropped.
void raise_error(int number);

// An index less the array's lower bound, checked against the number of elements:
// returned when it lies in 0 .. count - 1; otherwise error 9 and 0.
std::int32_t check_subscript(std::int64_t index_from_lower, std::int64_t count);

// Ends the program at once: no prompt, every file closed, exit code 0.
[[noreturn]] void end_program();

// ---------------------------------------------------------------------------
// Screens and text

inline constexpr int MODE_TEXT = 0;       // 40x25 text screen
inline constexpr int MODE_GRAPHICS = 13;  // 320x200, 256 colours

void set_screen_mode(int mode);
void clear_screen();
void set_text_color(int foreground);
void set_text_color(int foreground, int background);
void locate_cursor(int row, int column);
// Starts a new line first when the item would not fit on the rest of the line.
void fit_print_item(const Text& item);
void print_text(const Text& text, bool line_end);
// " 6", "-3": a blank before a number of 0 or more, no blank after.
Text integer_to_text(std::int16_t number);
// " 57", " .5", " 1E+07", " 1.234568E+07": seven significant digits at most.
Text number_to_text(float number);

// ---------------------------------------------------------------------------
// Drawing and images (the 320x200 screen)

enum class LineKind { line, box, filled_box };

void draw_line(float x1, float y1, float x2, float y2, int colour, LineKind kind = LineKind::line);
// The line from the graphics cursor, where the last figure ended.
void draw_line_to(float x2, float y2, int colour, LineKind kind = LineKind::line);
void flood_fill(float x, float y, int fill_colour, int border_colour);
void draw_circle(double x, double y, double radius, int colour);
void set_pixel(float x, float y, int colour);
// Into `buffer`: width in bits and height (16 bits each, little-endian), then the indices.
void capture_image(float x1, float y1, float x2, float y2, std::span<std::uint8_t> buffer);
// Puts the rectangle back with its top-left corner at (x, y), replacing every pixel.
void put_image(float x, float y, std::span<const std::uint8_t> buffer);

template <std::size_t Elements>
void capture_image(float x1, float y1, float x2, float y2, ImageBuffer<Elements>& buffer)
{
    capture_image(x1, y1, x2, y2, buffer.bytes());
}
template <std::size_t Elements>
void put_image(float x, float y, const ImageBuffer<Elements>& buffer)
{
    put_image(x, y, buffer.bytes());
}

// ---------------------------------------------------------------------------
// Palette and ports

// Every entry back to its default colour.
void set_palette();
// Entry 0..255 takes red (bits 0-5), green (bits 8-13) and blue (bits 16-21).
void set_palette(int entry, std::int64_t colour);

inline constexpr int PORT_PALETTE_READ_INDEX = 0x3C7;
inline constexpr int PORT_PALETTE_WRITE_INDEX = 0x3C8;
inline constexpr int PORT_PALETTE_DATA = 0x3C9;
inline constexpr int PORT_DISPLAY_STATUS = 0x3DA;
inline constexpr int PORT_KEYBOARD_DATA = 0x60;

void write_port(std::int64_t port, std::int64_t value);
int read_port(std::int64_t port);
// Reads the port until (value XOR xor_value) AND mask is not 0.
void wait_port(std::int64_t port, std::int64_t mask);
void wait_port(std::int64_t port, std::int64_t mask, std::int64_t xor_value);

// ---------------------------------------------------------------------------
// Keyboard

// The oldest key of the key queue: one byte for a key with a character, two
// bytes (0 and the key's code) for one without; the empty text when none waits.
Text read_key();
// Edits one line at the text cursor until Enter; the caller prints the prompt.
void input_line(Text& variable, bool line_end = true);

// ---------------------------------------------------------------------------
// Texts

Text upper_case(const Text& text);
Text char_string(int code);
bool strings_equal(const Text& a, const Text& b);
Text concat_strings(const Text& a, const Text& b);

// ---------------------------------------------------------------------------
// Files: sequential text files

enum class FileMode { input, output };

// Output to a regular file is written to a new file beside it, which close_files
// puts in its place when every write has gone through; until then, and when the
// game stops with the file open, the old file stays as it was.
void open_file(const Text& name, FileMode mode, int file_number);
void close_files();
void print_to_file(int file_number, const Text& text, bool blank, bool line_end);
void input_text_field(int file_number, Text& variable);
float input_number_field(int file_number);
bool at_end_of_file(int file_number);
void delete_file(const Text& name);
void change_directory(const Text& name);

// ---------------------------------------------------------------------------
// Clock, random numbers and waits

// Seconds since midnight, in whole ticks of 1/18.2 second.
double read_timer();
void seed_random(double seed);
// k / 2^24 for the generator's next 24-bit state k.
float random_number();
void delay_seconds(double seconds);

// ---------------------------------------------------------------------------
// Command line and programs

// The program's arguments joined by single blanks.
Text command_line();
// Starts the named program in the current folder with no arguments and ends this
// one; when it cannot be started, error 53 and the call returns.
void run_program(const Text& name);

}  // namespace platform
