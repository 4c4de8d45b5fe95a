// One frame of the game: the steps of run_game's loop with a car that drives and
// turns (left held), six creatures and five police creatures on the field.
//
//   BM_FrameWork    the frame's own work, without its 0.02-second wait; the
//                   field is put back to the same places before every frame, so
//                   each frame does the same work and nothing is hit. Without the
//                   wait the frames' read_key calls come back to back, as a
//                   waiting screen's do, so the keyboard's idle wait is left out
//                   too (a clock whose idle wait returns at once)
//   frame period    a few hundred frames with the wait, on the real clock, with
//                   a thread that raises the vertical retrace 60 times a second
//                   as the display does; printed as a ratio to 0.02 s
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/support/playfield.h"
#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/steps.h"

using namespace platform;

namespace {

constexpr CreatureSlot creature_places[6] = {{155, 83, 1, 0}, {112, 10, 2, 0},  {110, 159, 1, 0},
                                             {66, 158, 3, 0}, {246, 135, 1, 0}, {271, 107, 4, 0}};
// Far enough from the car's circle that fifty frames of walking cannot bring them to it.
constexpr CreatureSlot police_places[5] = {
    {230, 120, 4, 0}, {250, 60, 3, 0}, {270, 150, 1, 0}, {240, 160, 4, 0}, {280, 100, 3, 0}};

// The real clock, but an idle wait of read_key returns at once.
class ClockWithoutIdle final : public runtime::Clock {
public:
    std::int64_t milliseconds() override
    {
        using namespace std::chrono;
        return duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    std::int64_t time_of_day_ms() override { return 12 * 3600 * 1000; }
    void sleep_ms(std::int64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void yield() override { std::this_thread::yield(); }
    void idle_ms(std::unique_lock<std::mutex>& /*lock*/, std::condition_variable& /*woken*/,
                 std::int64_t /*ms*/) override
    {
    }
};

// Start-up as run_game does it, without the menu, and a started car.
void set_up_field()
{
    set_extended_precision();
    bench_support::set_up_playfield();
    play_started = 1;
    move_delay = 0;
    // The left arrow held: the port gives its make code in every frame.
    runtime::key_down(75, Text{'\0', char{75}});
    while (!read_key().empty()) {
    }
}

void put_field_back()
{
    car.x = 100;
    car.y = 50;
    heading = 0.1f;
    for (int i = 1; i <= 6; ++i) {
        creatures(i) = creature_places[i - 1];
    }
    police_count = 5;
    for (int i = 1; i <= 5; ++i) {
        police(i) = police_places[i - 1];
    }
}

// The steps of one frame of run_game's loop, in its order; `wait` is the
// frame's delay.
void one_frame(bool wait)
{
    respawn_creatures();
    print_score_line();
    compute_car_points();
    save_car_background();
    draw_car();
    draw_creatures_and_bomb();
    if (wait) {
        delay_seconds(0.02);
    }
    read_keyboard();
    move_creatures();
    move_tick = move_tick + 1;
    if (move_tick >= move_delay) {
        move_tick = 0;
    }
    erase_car();
    prev_car_x = car.x;
    prev_car_y = car.y;
    car.x = static_cast<std::int16_t>(round_half_even(step_x));
    car.y = static_cast<std::int16_t>(round_half_even(step_y));
    compute_car_points();
    if (corner1_x <= 12 || corner2_x <= 12 || corner1_x >= 300 || corner2_x >= 300) {
        car.x = static_cast<std::int16_t>(round_half_even(prev_car_x));
    }
    if (corner1_y <= 9 || corner2_y <= 9 || corner1_y >= 178 || corner2_y >= 178) {
        car.y = static_cast<std::int16_t>(round_half_even(prev_car_y));
    }
    check_collisions();
}

void BM_FrameWork(benchmark::State& state)
{
    ClockWithoutIdle clock;
    runtime::set_clock(&clock);
    set_up_field();
    for (auto _ : state) {
        put_field_back();
        // In play a retrace passes during the previous frame's wait.
        display::raise_vertical_retrace();
        one_frame(false);
        benchmark::ClobberMemory();
    }
    runtime::set_clock(nullptr);
    if (score != 0 || error_pending()) {
        state.SkipWithError("the frame hit something or raised an error");
    }
}
BENCHMARK(BM_FrameWork)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

// Frames with their wait, on the real clock; the car drives its circle freely.
void print_frame_period()
{
    set_up_field();
    put_field_back();
    // Kills may come; no police creature is spawned by them.
    game_mode = MODE_NO_POLICE;
    std::atomic<bool> running{true};
    std::thread display([&] {
        while (running.load()) {
            display::raise_vertical_retrace();
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
        }
    });
    constexpr int frames = 300;
    std::vector<double> period_ms;
    auto last = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        // Kept away from the police: the field is put back every 50 frames.
        if (frame % 50 == 0) {
            put_field_back();
        }
        one_frame(true);
        const auto now = std::chrono::steady_clock::now();
        period_ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }
    running.store(false);
    display.join();
    std::sort(period_ms.begin(), period_ms.end());
    const auto at = [&](double fraction) {
        return period_ms[static_cast<std::size_t>(fraction * (period_ms.size() - 1))];
    };
    std::printf("frame period over %d frames, real clock: median %.3f ms (%.4f x 0.02 s), "
                "10%% %.3f ms, 90%% %.3f ms, max %.3f ms\n",
                frames, at(0.5), at(0.5) / 20.0, at(0.1), at(0.9), period_ms.back());
}

}  // namespace

int main(int argc, char** argv)
{
    runtime::power_on();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_frame_period();
    return 0;
}
