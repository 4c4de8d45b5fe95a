// The clock: the timer that counts the seconds since midnight in ticks of the
// old PC's timer (18.2 a second), the random generator, and the delay.
#include <bit>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

#include "platform/errors.h"
#include "platform/machine/internal.h"
#include "platform/platform.h"
#include "platform/steps.h"

namespace platform {

namespace {

constexpr double TICKS_PER_SECOND = 18.2;

// The generator's 24-bit state, and its start value.
constexpr std::uint32_t RANDOM_START = 0x50000;
constexpr std::uint32_t RANDOM_MULTIPLIER = 16598013;
constexpr std::uint32_t RANDOM_INCREMENT = 12820163;
constexpr std::uint32_t RANDOM_MASK = 0xFFFFFF;

class SystemClock final : public runtime::Clock {
public:
    std::int64_t milliseconds() override
    {
        using namespace std::chrono;
        return duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    std::int64_t microseconds() override
    {
        using namespace std::chrono;
        return duration_cast<std::chrono::microseconds>(steady_clock::now().time_since_epoch()).count();
    }
    std::int64_t time_of_day_ms() override
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        tm local{};
        localtime_r(&now.tv_sec, &local);
        return ((std::int64_t{local.tm_hour} * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
               now.tv_nsec / 1'000'000;
    }
    void sleep_ms(std::int64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    // The old sleep of length 0: the rest of the time slice goes to another thread.
    void yield() override { std::this_thread::yield(); }
    void idle_ms(std::unique_lock<std::mutex>& lock, std::condition_variable& woken, std::int64_t ms) override
    {
        woken.wait_for(lock, std::chrono::milliseconds(ms));
    }
};

SystemClock system_clock;
std::atomic<runtime::Clock*> clock_in_force{&system_clock};

// The origin of read_timer, noted once at start-up.
struct TimerOrigin {
    bool noted = false;
    std::int64_t time_of_day_ms = 0;  // whole seconds
    std::int64_t process_ms = 0;
};
TimerOrigin timer_origin;

std::uint32_t random_state = RANDOM_START;

}  // namespace

namespace runtime {

void set_clock(Clock* clock)
{
    clock_in_force.store(clock != nullptr ? clock : &system_clock);
}

}  // namespace runtime

namespace driver {

runtime::Clock& clock()
{
    return *clock_in_force.load();
}

void start_timer()
{
    runtime::Clock& now = clock();
    std::int64_t time_of_day = now.time_of_day_ms();
    // Waits for the wall clock's second to change, so that the noted time of day
    // is a whole second; one that already stands on a whole second is taken as it is.
    if (time_of_day % 1000 != 0) {
        const std::int64_t second = time_of_day / 1000;
        do {
            now.sleep_ms(1);
            time_of_day = now.time_of_day_ms();
        } while (time_of_day / 1000 == second);
    }
    timer_origin.time_of_day_ms = time_of_day / 1000 * 1000;
    timer_origin.process_ms = now.milliseconds();
    timer_origin.noted = true;
}

}  // namespace driver

namespace machine {

void reset_clock()
{
    timer_origin = TimerOrigin{};
    random_state = RANDOM_START;
}

}  // namespace machine

double read_timer()
{
    if (!timer_origin.noted) {
        driver::start_timer();
    }
    const std::int64_t since_origin_ms = driver::clock().milliseconds() - timer_origin.process_ms;
    const std::int64_t since_midnight_ms = (since_origin_ms + timer_origin.time_of_day_ms) % runtime::ms_per_day;
    const double seconds = static_cast<double>(since_midnight_ms) / 1000;
    const double ticks = std::nearbyint(seconds * TICKS_PER_SECOND);  // ties to even
    return static_cast<float>(ticks / TICKS_PER_SECOND);
}

void seed_random(double seed)
{
    if (error_pending()) {
        return;
    }
    // The upper 32 bits of the seed's double, folded to 16, become bits 8 to 23.
    const auto high = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(seed) >> 32);
    const std::uint32_t folded = ((high >> 16) ^ high) & 0xFFFF;
    random_state = (random_state & 0xFF) | (folded << 8);
}

float random_number()
{
    if (error_pending()) {
        return 0;
    }
    random_state = (random_state * RANDOM_MULTIPLIER + RANDOM_INCREMENT) & RANDOM_MASK;
    return static_cast<float>(random_state) / 16777216.0F;
}

void delay_seconds(double seconds)
{
    if (error_pending()) {
        return;
    }
    if (!(seconds >= 0 && seconds <= 2147483.647)) {
        raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    runtime::Clock& now = driver::clock();
    // The wait counts from the call: the time the game spent drawing before it is
    // not taken off.
    const std::int64_t start_ms = now.milliseconds();
    const double wait_ms = seconds * 1000;
    machine::note_delay();
    machine::reached(driver::HoldPoint::delay);
    machine::stop_if_end_requested();
    for (;;) {
        const double remaining_ms = wait_ms - static_cast<double>(now.milliseconds() - start_ms);
        if (remaining_ms < 10) {
            // The rest in one piece, in whole milliseconds and at least one.
            const auto rest_ms = static_cast<std::int64_t>(remaining_ms);
            now.sleep_ms(rest_ms < 1 ? 1 : rest_ms);
            break;
        }
        now.sleep_ms(9);
        // The Pause key and a request to end act during the wait.
        check_events(0);
    }
    machine::stop_if_end_requested();
}

}  // namespace platform
