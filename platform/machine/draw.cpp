// Drawing on the 320x200 screen: lines and boxes, flood fill, circles, single
// pixels, and the capture and replay of screen rectangles.
//
// Every operation works on the screen memory directly, one relaxed byte store a
// pixel, and none of them allocates: the game draws its car, its creatures and
// its score line every frame.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "platform/display.h"
#include "platform/errors.h"
#include "platform/machine/screen.h"
#include "platform/platform.h"
#include "platform/steps.h"

namespace platform {

namespace {

using machine::screen;
using display::screen_height;
using display::screen_width;

constexpr auto relaxed = std::memory_order_relaxed;

// The screen's own aspect: a circle's vertical radius is 5/6 of its horizontal one.
constexpr double circle_aspect = 5.0 / 6.0;

// Drawing happens only on the 320x200 screen; on the text screen it is an illegal
// function call, as on the old machine.
bool may_draw()
{
    if (error_pending()) {
        return false;
    }
    if (screen.mode.load(relaxed) != MODE_GRAPHICS) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return false;
    }
    return true;
}

// The game's numbers live in the range of its 16-bit fields. Lines within it are
// stepped pixel by pixel as the old machine stepped them; what lies beyond it is
// first cut to the screen, and no coordinate is made an integer before it is
// known to fit.
constexpr long double lowest_16_bit = -32768;
constexpr long double highest_16_bit = 32767;

bool in_16_bit_range(long double value)
{
    return value >= lowest_16_bit && value <= highest_16_bit;
}

// A coordinate as drawing takes it: the nearest integer, ties to even. Every
// single (and double) is held exactly, however large, so nothing overflows.
long double to_pixel(double coordinate)
{
    return std::nearbyint(static_cast<long double>(coordinate));
}

bool on_screen(long double x, long double y)
{
    return x >= 0 && x < screen_width && y >= 0 && y < screen_height;
}

void plot(std::int64_t x, std::int64_t y, std::uint8_t colour)
{
    if (x >= 0 && x < screen_width && y >= 0 && y < screen_height) {
        screen.pixels[y * screen_width + x].store(colour, relaxed);
    }
}

void move_graphics_cursor(double x, double y)
{
    screen.graphics_x = x;
    screen.graphics_y = y;
}

// One line between two rounded points, both ends included, clipped to the screen.
// It steps one whole pixel at a time along the axis with the larger difference
// (the vertical one when both are equal); the other coordinate is a running
// single-precision value that grows by its difference / n each step, and each
// pixel takes it rounded with halves away from zero.
void stepped_line(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, std::uint8_t colour)
{
    const std::int64_t dx = x2 - x1;
    const std::int64_t dy = y2 - y1;
    const bool along_x = std::llabs(dx) > std::llabs(dy);
    const std::int64_t n = along_x ? std::llabs(dx) : std::llabs(dy);
    const std::int64_t step = (along_x ? dx : dy) < 0 ? -1 : 1;
    const std::int64_t major_start = along_x ? x1 : y1;
    const std::int64_t major_limit = along_x ? screen_width : screen_height;
    const float minor_limit = along_x ? screen_height : screen_width;
    float minor = static_cast<float>(along_x ? y1 : x1);
    const float increment = n == 0 ? 0.0f : static_cast<float>(along_x ? dy : dx) / static_cast<float>(n);
    for (std::int64_t k = 0; k <= n; ++k) {
        const std::int64_t major = major_start + k * step;
        if ((step > 0 && major >= major_limit) || (step < 0 && major < 0)) {
            break;  // the rest of the line lies off the screen
        }
        const float rounded = std::round(minor);
        if (major >= 0 && major < major_limit && rounded >= 0.0f && rounded < minor_limit) {
            const auto other = static_cast<std::int64_t>(rounded);
            if (along_x) {
                plot(major, other, colour);
            } else {
                plot(other, major, colour);
            }
        }
        minor = minor + increment;
    }
}

struct Point {
    long double x, y;
};

// The part of the line from a to b that lies on the screen, cut at the screen's
// edges through the pixels' centres, 0 to 319 and 0 to 199 (Cohen and
// Sutherland's clipping); false when none does. Every cut point is computed from
// the whole line, through its cross product a.y * b.x - a.x * b.y, never from an
// end that lies far off: so it stays exact to a tiny fraction of a pixel however
// far off the ends lie (the product of two single-precision coordinates is exact
// in long double, and a difference of two nearly equal ones is exact too).
bool clip_to_screen(Point& a, Point& b)
{
    constexpr long double right = screen_width - 1;
    constexpr long double bottom = screen_height - 1;
    // A computed coordinate this close to an edge counts as on it.
    constexpr long double tolerance = 1.0L / 1024;
    enum : unsigned { left_of = 1, right_of = 2, above = 4, below = 8 };
    const auto outside = [&](const Point& p) {
        return (p.x < -tolerance ? left_of : 0u) | (p.x > right + tolerance ? right_of : 0u) |
               (p.y < -tolerance ? above : 0u) | (p.y > bottom + tolerance ? below : 0u);
    };
    const long double dx = b.x - a.x;
    const long double dy = b.y - a.y;
    const long double cross = a.y * b.x - a.x * b.y;
    const auto y_at = [&](long double x) { return (cross + x * dy) / dx; };
    const auto x_at = [&](long double y) { return (y * dx - cross) / dy; };
    // Each round moves one end onto an edge, at most two rounds an end.
    for (int round = 0; round < 8; ++round) {
        const unsigned side_a = outside(a);
        const unsigned side_b = outside(b);
        if ((side_a | side_b) == 0) {
            return true;
        }
        if ((side_a & side_b) != 0) {
            return false;  // both ends beyond the same edge
        }
        // An end beyond an edge that the other end is not beyond: the line
        // crosses that edge, so its difference along that axis is not 0.
        Point& end = side_a != 0 ? a : b;
        const unsigned side = side_a != 0 ? side_a : side_b;
        if ((side & left_of) != 0) {
            end = {0, y_at(0)};
        } else if ((side & right_of) != 0) {
            end = {right, y_at(right)};
        } else if ((side & above) != 0) {
            end = {x_at(0), 0};
        } else {
            end = {x_at(bottom), bottom};
        }
    }
    return false;
}

// A cut point's coordinate as the pixel it falls in, on a screen `size` pixels wide
// or high (a cut point lies on the screen, give or take a tiny fraction).
std::int64_t cut_pixel(long double coordinate, int size)
{
    const long double last = size - 1;
    return static_cast<std::int64_t>(std::clamp(std::nearbyint(coordinate), 0.0L, last));
}

// A line between two rounded points. Within the game's range it is stepped
// exactly; beyond it, it is cut to the screen first and the cut ends rounded,
// so that no time goes on pixels off the screen.
void line(long double x1, long double y1, long double x2, long double y2, std::uint8_t colour)
{
    if (in_16_bit_range(x1) && in_16_bit_range(y1) && in_16_bit_range(x2) && in_16_bit_range(y2)) {
        stepped_line(static_cast<std::int64_t>(x1), static_cast<std::int64_t>(y1), static_cast<std::int64_t>(x2),
                     static_cast<std::int64_t>(y2), colour);
        return;
    }
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
        return;  // a line to infinity or to no number at all: nothing to draw
    }
    Point a{x1, y1};
    Point b{x2, y2};
    if (!clip_to_screen(a, b)) {
        return;
    }
    stepped_line(cut_pixel(a.x, screen_width), cut_pixel(a.y, screen_height), cut_pixel(b.x, screen_width),
                 cut_pixel(b.y, screen_height), colour);
}

// Every pixel between the corners, both included, clipped to the screen: the
// corners are first held to one pixel beyond each edge, so that none overflows.
void filled_box(long double x1, long double y1, long double x2, long double y2, std::uint8_t colour)
{
    if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2)) {
        return;
    }
    const auto held_x = [](long double x) {
        return static_cast<std::int64_t>(std::clamp(x, -1.0L, static_cast<long double>(screen_width)));
    };
    const auto held_y = [](long double y) {
        return static_cast<std::int64_t>(std::clamp(y, -1.0L, static_cast<long double>(screen_height)));
    };
    const std::int64_t left = std::max<std::int64_t>(std::min(held_x(x1), held_x(x2)), 0);
    const std::int64_t right = std::min<std::int64_t>(std::max(held_x(x1), held_x(x2)), screen_width - 1);
    const std::int64_t top = std::max<std::int64_t>(std::min(held_y(y1), held_y(y2)), 0);
    const std::int64_t bottom = std::min<std::int64_t>(std::max(held_y(y1), held_y(y2)), screen_height - 1);
    for (std::int64_t y = top; y <= bottom; ++y) {
        for (std::int64_t x = left; x <= right; ++x) {
            screen.pixels[y * screen_width + x].store(colour, relaxed);
        }
    }
}

void figure(double x1, double y1, double x2, double y2, int colour, LineKind kind)
{
    const long double ax = to_pixel(x1);
    const long double ay = to_pixel(y1);
    const long double bx = to_pixel(x2);
    const long double by = to_pixel(y2);
    const auto index = static_cast<std::uint8_t>(colour);
    switch (kind) {
    case LineKind::line: line(ax, ay, bx, by, index); break;
    case LineKind::box:
        line(ax, ay, bx, ay, index);
        line(bx, ay, bx, by, index);
        line(bx, by, ax, by, index);
        line(ax, by, ax, ay, index);
        break;
    case LineKind::filled_box: filled_box(ax, ay, bx, by, index); break;
    }
    move_graphics_cursor(x2, y2);
}

// The flood fill's bookkeeping: a pixel is marked when it joins the fill, so the
// fill spreads over pixels of its own colour as well, and each pixel waits on the
// stack at most once. The marks are generation numbers, so a fill does not have
// to clear them first.
std::uint16_t fill_mark[screen_width * screen_height];
std::uint16_t fill_generation = 0;
std::uint16_t fill_stack[screen_width * screen_height];

}  // namespace

void draw_line(float x1, float y1, float x2, float y2, int colour, LineKind kind)
{
    if (!may_draw()) {
        return;
    }
    figure(x1, y1, x2, y2, colour, kind);
}

void draw_line_to(float x2, float y2, int colour, LineKind kind)
{
    if (!may_draw()) {
        return;
    }
    figure(screen.graphics_x, screen.graphics_y, x2, y2, colour, kind);
}

void flood_fill(float x, float y, int fill_colour, int border_colour)
{
    if (!may_draw()) {
        return;
    }
    move_graphics_cursor(x, y);
    const long double start_x = to_pixel(x);
    const long double start_y = to_pixel(y);
    const auto fill = static_cast<std::uint8_t>(fill_colour);
    const auto border = static_cast<std::uint8_t>(border_colour);
    if (!on_screen(start_x, start_y)) {
        return;
    }
    const int start = static_cast<int>(start_y) * screen_width + static_cast<int>(start_x);
    if (screen.pixels[start].load(relaxed) == border) {
        return;
    }
    if (++fill_generation == 0) {
        for (auto& mark : fill_mark) {
            mark = 0;
        }
        fill_generation = 1;
    }
    int waiting = 0;
    fill_mark[start] = fill_generation;
    fill_stack[waiting++] = static_cast<std::uint16_t>(start);
    const auto join = [&](int i) {
        if (fill_mark[i] != fill_generation && screen.pixels[i].load(relaxed) != border) {
            fill_mark[i] = fill_generation;
            fill_stack[waiting++] = static_cast<std::uint16_t>(i);
        }
    };
    while (waiting > 0) {
        const int i = fill_stack[--waiting];
        screen.pixels[i].store(fill, relaxed);
        const int px = i % screen_width;
        if (px > 0) {
            join(i - 1);
        }
        if (px < screen_width - 1) {
            join(i + 1);
        }
        if (i >= screen_width) {
            join(i - screen_width);
        }
        if (i < screen_width * (screen_height - 1)) {
            join(i + screen_width);
        }
    }
}

void draw_circle(double x, double y, double radius, int colour)
{
    if (!may_draw()) {
        return;
    }
    move_graphics_cursor(x, y);
    // A radius beyond the game's range would take its quarter of 1.57 x radius
    // steps; no circle of the game comes near it, and a circle that large shows
    // at most an arc of its outline: nothing is drawn.
    if (!std::isfinite(x) || !std::isfinite(y) || !(radius <= static_cast<double>(highest_16_bit))) {
        return;
    }
    const double a = radius;
    const double b = radius * circle_aspect;
    if (x + a + 0.5 < 0 || x - a - 0.5 > screen_width - 1 || y + b + 0.5 < 0 || y - b - 0.5 > screen_height - 1) {
        return;  // wholly off the screen
    }
    const auto cx = static_cast<std::int64_t>(std::round(x));
    const auto cy = static_cast<std::int64_t>(std::round(y));
    const auto index = static_cast<std::uint8_t>(colour);

    // One quarter of the outline in n steps of the angle: the vector (c, s) turns
    // from (1, 0) by delta each step, in double precision, so the rounding of every
    // step carries through to the next. The sine it reaches at the last step falls
    // just short of 1 in size, so small circles come out a row flatter than the
    // radius says (radius 3 reaches only 2 rows up and down).
    const auto n = static_cast<std::int64_t>(std::floor(2 * std::numbers::pi * radius / 4 + 0.5));
    if (n < 0) {
        return;
    }
    const double delta = n == 0 ? 0.0 : (std::numbers::pi / 2) / static_cast<double>(n);
    const double cos_delta = std::cos(delta);
    const double sin_delta = std::sin(delta);
    struct Offset {
        std::int64_t dx, dy;
    };
    double c = 1;
    double s = 0;
    const auto offset = [&] {
        return Offset{static_cast<std::int64_t>(std::floor(c * a + 0.5)),
                      -static_cast<std::int64_t>(std::floor(-s * b + 0.5))};
    };
    const auto turn = [&] {
        const double turned_c = c * cos_delta + s * sin_delta;
        const double turned_s = s * cos_delta - c * sin_delta;
        c = turned_c;
        s = turned_s;
    };
    const auto plot_four = [&](Offset p) {
        plot(cx + p.dx, cy + p.dy, index);
        plot(cx - p.dx, cy + p.dy, index);
        plot(cx - p.dx, cy - p.dy, index);
        plot(cx + p.dx, cy - p.dy, index);
    };

    // Point 0 and point n always; a point between only when the point after it
    // lies more than one pixel from the last point plotted.
    Offset last = offset();
    plot_four(last);
    if (n == 0) {
        return;
    }
    turn();
    Offset current = offset();
    for (std::int64_t k = 1; k < n; ++k) {
        turn();
        const Offset next = offset();
        if (std::llabs(next.dx - last.dx) > 1 || std::llabs(next.dy - last.dy) > 1) {
            plot_four(current);
            last = current;
        }
        current = next;
    }
    plot_four(current);
}

void set_pixel(float x, float y, int colour)
{
    if (!may_draw()) {
        return;
    }
    const long double px = to_pixel(x);
    const long double py = to_pixel(y);
    if (on_screen(px, py)) {
        plot(static_cast<std::int64_t>(px), static_cast<std::int64_t>(py), static_cast<std::uint8_t>(colour));
    }
    move_graphics_cursor(x, y);
}

void capture_image(float x1, float y1, float x2, float y2, std::span<std::uint8_t> buffer)
{
    if (!may_draw()) {
        return;
    }
    const long double ax = to_pixel(x1);
    const long double ay = to_pixel(y1);
    const long double bx = to_pixel(x2);
    const long double by = to_pixel(y2);
    if (!on_screen(ax, ay) || !on_screen(bx, by)) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    const auto left = static_cast<std::int64_t>(std::min(ax, bx));
    const auto right = static_cast<std::int64_t>(std::max(ax, bx));
    const auto top = static_cast<std::int64_t>(std::min(ay, by));
    const auto bottom = static_cast<std::int64_t>(std::max(ay, by));
    const std::int64_t width = right - left + 1;
    const std::int64_t height = bottom - top + 1;
    if (static_cast<std::int64_t>(buffer.size()) < width * height + 4) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    const std::int64_t width_in_bits = width * 8;
    buffer[0] = static_cast<std::uint8_t>(width_in_bits);
    buffer[1] = static_cast<std::uint8_t>(width_in_bits >> 8);
    buffer[2] = static_cast<std::uint8_t>(height);
    buffer[3] = static_cast<std::uint8_t>(height >> 8);
    std::size_t at = 4;
    for (std::int64_t y = top; y <= bottom; ++y) {
        for (std::int64_t x = left; x <= right; ++x) {
            buffer[at++] = screen.pixels[y * screen_width + x].load(relaxed);
        }
    }
    move_graphics_cursor(x2, y2);
}

void put_image(float x, float y, std::span<const std::uint8_t> buffer)
{
    if (!may_draw()) {
        return;
    }
    if (buffer.size() < 4) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    const int width_in_bits = buffer[0] | buffer[1] << 8;
    const int height = buffer[2] | buffer[3] << 8;
    if (width_in_bits % 8 != 0) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    const int width = width_in_bits / 8;
    const long double x_rounded = to_pixel(x);
    const long double y_rounded = to_pixel(y);
    // Written so that a point that is no number fails too.
    const bool fits = x_rounded >= 0 && y_rounded >= 0 && x_rounded + width - 1 <= screen_width - 1 &&
                      y_rounded + height - 1 <= screen_height - 1;
    if (!fits || buffer.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) + 4) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    const auto left = static_cast<std::int64_t>(x_rounded);
    const auto top = static_cast<std::int64_t>(y_rounded);
    const std::uint8_t* from = buffer.data() + 4;
    for (std::int64_t row = top; row < top + height; ++row) {
        std::atomic<std::uint8_t>* to = &screen.pixels[row * screen_width + left];
        for (int column = 0; column < width; ++column) {
            to[column].store(*from++, relaxed);
        }
    }
}

}  // namespace platform
