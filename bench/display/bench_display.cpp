// Prints what the display costs:
//   - one frame build (screen memory through the palette into 640x400 pixels) of
//     the 320x200 screen and of the text screen, the mean and the fastest of many;
//   - the CPU time that the display thread takes while nothing changes (60 retraces
//     and 30 frame builds a second), as a share of one core.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/display.h"
#include "platform/driver_hooks.h"
#include "platform/platform.h"
#include "platform/window/display_thread.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void draw_graphics_screen()
{
    set_screen_mode(MODE_GRAPHICS);
    for (int y = 0; y < 200; y += 2) {
        draw_line(0, static_cast<float>(y), 319, static_cast<float>(199 - y), y % 256);
    }
    draw_circle(160, 100, 50, 14);
}

void draw_text_screen()
{
    set_screen_mode(MODE_TEXT);
    for (int row = 1; row <= 24; ++row) {
        set_text_color(row % 16, row % 8);
        locate_cursor(row, 1);
        print_text("Vorpex: the text screen, forty columns.", false);
    }
}

void time_frame_builds(const char* screen)
{
    auto frame = std::make_unique<display::Frame>();
    constexpr int builds = 500;
    double total_us = 0;
    double fastest_us = 1e9;
    for (int i = 0; i < builds; ++i) {
        const auto start = Clock::now();
        display::build_frame(*frame, i % 2 == 0);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        total_us += us;
        fastest_us = std::min(fastest_us, us);
    }
    std::printf("frame build, %-16s mean %8.1f us, fastest %8.1f us (%d builds)\n", screen, total_us / builds,
                fastest_us, builds);
}

void time_idle_display(const char* screen)
{
    constexpr double seconds = 3.0;
    window::FrameExchange exchange;
    window::DisplayThread display(exchange);
    const double cpu_before = cpu_seconds();
    const auto start = Clock::now();
    display.start();
    // The window's side takes the newest frame now and then, as it would.
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
        exchange.take_newest();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    display.stop();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = cpu_seconds() - cpu_before;
    std::printf("idle display, %-15s %5.2f%% of one core (%.3f s CPU in %.2f s, %llu frames built)\n", screen,
                100.0 * cpu / wall, cpu, wall, static_cast<unsigned long long>(display.frames_built()));
}

}  // namespace

int main()
{
    driver::reset_machine();
    draw_graphics_screen();
    time_frame_builds("320x200 screen:");
    time_idle_display("320x200 screen:");
    draw_text_screen();
    time_frame_builds("text screen:");
    time_idle_display("text screen:");
    return 0;
}
