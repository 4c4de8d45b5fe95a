// Prints what the key queue costs on the real clock:
//   - idle loop      the CPU time that a thread calling read_key back to back,
//                    with the key queue empty (the menu, the instructions, the
//                    top-ten table), takes per second, as a share of one core;
//                    beside it the CPU time of a bare 1 ms wait on a condition
//                    variable, what a wake-up costs on this machine at least;
//   - key latency    from key_down on another thread (the keyboard thread's
//                    side) to read_key returning that key in such a loop;
//   - first arrow    the wait for the first arrow key of a game (read_keyboard
//                    before play has started) with 255 scan codes queued before
//                    the arrow's, as the menu leaves them: the time it takes to
//                    pass them one a pass.
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "bench/support/playfield.h"
#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/runtime.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

double thread_cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double at(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

void idle_loop()
{
    constexpr double seconds = 2.0;
    double cpu = 0;
    double wall = 0;
    long long calls = 0;
    std::thread game([&] {
        const double cpu_before = thread_cpu_seconds();
        const auto start = Clock::now();
        while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
            if (!read_key().empty()) {
                break;
            }
            ++calls;
        }
        wall = std::chrono::duration<double>(Clock::now() - start).count();
        cpu = thread_cpu_seconds() - cpu_before;
    });
    game.join();
    std::printf("idle loop:    %6.2f%% of one core (%.3f s CPU in %.2f s, %lld read_key calls, %.1f us a call)\n",
                100.0 * cpu / wall, cpu, wall, calls, 1e6 * wall / static_cast<double>(calls));
}

void bare_wait()
{
    constexpr int waits = 1000;
    double cpu = 0;
    std::thread waiter([&] {
        std::mutex mutex;
        std::condition_variable never_notified;
        const double cpu_before = thread_cpu_seconds();
        for (int i = 0; i < waits; ++i) {
            std::unique_lock lock(mutex);
            never_notified.wait_for(lock, std::chrono::milliseconds(1));
        }
        cpu = thread_cpu_seconds() - cpu_before;
    });
    waiter.join();
    std::printf("bare wait:    %.1f us CPU a 1 ms condition-variable wait (%d waits)\n", 1e6 * cpu / waits, waits);
}

void key_latency()
{
    constexpr int keys = 200;
    std::atomic<long long> returned_ns{0};
    std::atomic<bool> done{false};
    std::thread game([&] {
        while (!done.load()) {
            const Text key = read_key();
            if (!key.empty()) {
                returned_ns.store(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
                returned_ns.notify_one();
            }
        }
    });
    std::mt19937 gaps(1);
    std::vector<double> latency_us;
    for (int i = 0; i < keys; ++i) {
        // The loop has been waiting a while when the key comes.
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + gaps() % 6000));
        returned_ns.store(0);
        const long long queued_ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        runtime::key_down(30, "a");
        runtime::key_up(30);
        // Asleep meanwhile, so that this thread takes no core from the loop.
        returned_ns.wait(0);
        latency_us.push_back(static_cast<double>(returned_ns.load() - queued_ns) / 1000.0);
    }
    done.store(true);
    game.join();
    std::printf("key latency:  median %7.1f us, 90%% %7.1f us, max %7.1f us (%d keys, 2 to 8 ms apart)\n",
                at(latency_us, 0.5), at(latency_us, 0.9), *std::max_element(latency_us.begin(), latency_us.end()),
                keys);
}

void first_arrow()
{
    constexpr int runs = 20;
    std::vector<double> run_ms;
    bool every_run_turned = true;
    for (int run = 0; run < runs; ++run) {
        std::thread game([&] {
            bench_support::set_up_playfield();
            compute_car_points();
            save_car_background();
            display::raise_vertical_retrace();  // draw_car waits for it
            draw_car();
            // Releases on the menu and the instructions, two keys in turn, and then
            // the left arrow: 256 bytes at &H60, the arrow's the last.
            for (int i = 0; i < 255; ++i) {
                runtime::key_up(i % 2 == 0 ? 2 : 28);
            }
            runtime::key_down(75, Text{'\0', char{75}});
            const float heading_before = heading;
            const auto start = Clock::now();
            read_keyboard();
            run_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            every_run_turned = every_run_turned && heading != heading_before && play_started == 1;
        });
        game.join();
    }
    std::printf("first arrow:  255 queued scan codes passed in median %.3f ms, max %.3f ms (%d runs%s)\n",
                at(run_ms, 0.5), *std::max_element(run_ms.begin(), run_ms.end()), runs,
                every_run_turned ? "" : "; A RUN DID NOT TURN THE CAR");
}

}  // namespace

int main()
{
    runtime::power_on();
    idle_loop();
    bare_wait();
    key_latency();
    first_arrow();
    return 0;
}
