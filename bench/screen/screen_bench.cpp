// What the game draws every frame (creature images, the car's fill, the score
// line) and what the display builds about 30 times a second.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/display.h"
#include "platform/driver_hooks.h"
#include "platform/platform.h"

namespace {

void on_graphics_screen()
{
    platform::driver::reset_machine();
    platform::set_screen_mode(platform::MODE_GRAPHICS);
}

// One creature: an 11x11 image put back.
void put_creature_image(benchmark::State& state)
{
    on_graphics_screen();
    platform::ImageBuffer<32> image;
    platform::draw_circle(20, 20, 5, 2);
    platform::capture_image(15, 15, 25, 25, image);
    for (auto _ : state) {
        platform::put_image(100, 100, image);
    }
}
BENCHMARK(put_creature_image);

// A fill of about the car's size (some 400 pixels) inside its outline.
void fill_car_sized_region(benchmark::State& state)
{
    on_graphics_screen();
    platform::draw_line(100, 100, 120, 120, 15, platform::LineKind::box);
    int colour = 0;
    for (auto _ : state) {
        platform::flood_fill(110, 110, 1 + (colour++ & 7), 15);
    }
}
BENCHMARK(fill_car_sized_region);

// The score line: eleven opaque 8x8 characters.
void print_score_line(benchmark::State& state)
{
    on_graphics_screen();
    const platform::Text score = platform::number_to_text(57) + " ";
    for (auto _ : state) {
        platform::locate_cursor(1, 10);
        platform::fit_print_item("PISTEET:");
        platform::print_text("PISTEET:", false);
        platform::fit_print_item(score);
        platform::print_text(score, false);
        platform::print_text("", true);
    }
}
BENCHMARK(print_score_line);

// Lines across the screen: one of the playfield's frame, the longest that the
// game's 16-bit numbers allow (stepped through every pixel off the screen), and
// one whose ends lie far off (cut to the screen before it is stepped).
void draw_line_across(benchmark::State& state, float x1, float y1, float x2, float y2)
{
    on_graphics_screen();
    int colour = 0;
    for (auto _ : state) {
        platform::draw_line(x1, y1, x2, y2, 1 + (colour++ & 7));
    }
}
BENCHMARK_CAPTURE(draw_line_across, playfield_edge, 0, 9, 319, 9);
BENCHMARK_CAPTURE(draw_line_across, across_the_16_bit_range, -32768, 0, 32767, 199);
BENCHMARK_CAPTURE(draw_line_across, ends_at_1e10, -1e10f, -1e10f, 1e10f, 1e10f);
BENCHMARK_CAPTURE(draw_line_across, ends_at_1e30, -1e30f, 100, 1e30f, 100);

void build_graphics_frame(benchmark::State& state)
{
    on_graphics_screen();
    auto frame = std::make_unique<platform::display::Frame>();
    for (auto _ : state) {
        platform::display::build_frame(*frame, true);
        benchmark::DoNotOptimize(frame->pixel[0]);
    }
}
BENCHMARK(build_graphics_frame);

void build_text_frame(benchmark::State& state)
{
    platform::driver::reset_machine();
    auto frame = std::make_unique<platform::display::Frame>();
    for (auto _ : state) {
        platform::display::build_frame(*frame, true);
        benchmark::DoNotOptimize(frame->pixel[0]);
    }
}
BENCHMARK(build_text_frame);

}  // namespace

BENCHMARK_MAIN();
