// The timer in ticks of 18.2 a second, the random generator, and the delay with
// its checks, on the virtual clock.
#include "tests/runtime/routines.h"
#include "tests/runtime/runtime_fixture.h"

#include <cmath>
#include <vector>

#include "platform/driver_hooks.h"

namespace {

using namespace runtime_test;

TEST(ReadTimer, NoonReadsExactly43200)
{
    Session session;
    EXPECT_EQ(platform::read_timer(), 43200.0);
}

TEST(ReadTimer, CountsWholeTicksFromTheStartAndWrapsAtMidnight)
{
    Options options;
    options.time_of_day_ms = 86'400'000 - 3000;  // three seconds to midnight
    Session session(options);
    // Whole ticks of 1/18.2 s since midnight, given back in seconds as singles.
    const struct {
        std::int64_t at_ms;
        double seconds;
    } readings[] = {
        {0, 86396.9765625},          // 86397 s: 1572425.4 ticks, so 1572425
        {1, 86396.9765625},          // 1572425.418
        {27, 86397.03125},           // 1572425.891: the next tick, 1572426
        {28, 86397.03125},           //
        {55, 86397.03125},           // 1572426.401
        {1000, 86398.0234375},       // 1572443.6, so 1572444
        {2999, 86400.0},             // 1572479.98: the last tick of the day reads as 86400
        {3000, 0.0},                 // midnight
        {3001, 0.0},                 // 0.0182 ticks
        {5500, 2.527472496032715},   // 2.5 s: 45.5 ticks, to the even 46
        {10500, 7.472527503967285},  // 7.5 s: 136.5 ticks, to the even 136
    };
    for (const auto& reading : readings) {
        platform::runtime::Clock& clock = platform::driver::clock();
        clock.sleep_ms(reading.at_ms - session.elapsed_ms());
        EXPECT_EQ(platform::read_timer(), reading.seconds) << "at " << reading.at_ms << " ms";
    }
}

TEST(ReadTimer, TheStartWaitsForTheWallClocksSecondToChange)
{
    Options options;
    options.time_of_day_ms = 12 * 3600 * 1000 + 400;  // 400 ms into a second
    Session session(options);
    // The origin is the next whole second, reached by the start-up wait.
    EXPECT_EQ(session.elapsed_ms(), 600);
    // 43201 s is 786258.2 ticks, so 786258, and no whole number of ticks.
    EXPECT_EQ(platform::read_timer(), 43200.98828125);
}

// Each draw gives the new 24-bit state over 2^24; the states that follow a given
// one were worked out once, outside the program, from state x 16598013 + 12820163
// modulo 2^24.
void expect_draws(const std::vector<std::uint32_t>& states)
{
    for (std::size_t draw = 0; draw < states.size(); ++draw) {
        EXPECT_EQ(platform::random_number(), static_cast<float>(states[draw]) / 16777216.0F) << "draw " << draw;
    }
}

TEST(Random, StartsFromState0x50000)
{
    Session session;
    expect_draws({11837123, 8949370, 9722709, 4858052, 5065847});
}

TEST(Random, RunsThroughAllStatesBeforeItRepeats)
{
    Session session;
    const float first = platform::random_number();
    std::uint32_t draws = 1;
    std::vector<bool> seen(1u << 24);
    seen[static_cast<std::size_t>(first * 16777216.0F)] = true;
    float value = 0;
    while ((value = platform::random_number()) != first) {
        const auto state = static_cast<std::size_t>(value * 16777216.0F);
        ASSERT_FALSE(seen[state]) << "state " << state << " again after " << draws << " draws";
        seen[state] = true;
        ++draws;
    }
    EXPECT_EQ(draws, 1u << 24);
}

TEST(Random, ASeedOf43200GivesState5825792)
{
    Session session;
    platform::seed_random(43200.0);
    expect_draws({9236419, 8625018, 1520725, 6657476, 978295});
}

TEST(Random, ASeedKeepsTheStatesLowByte)
{
    Session session;
    EXPECT_EQ(platform::random_number(), 11837123 / 16777216.0F);  // state 0xB49EC3: low byte 0xC3
    platform::seed_random(43200.0);
    // State 5825792 + 0xC3 = 5825987.
    expect_draws({7846266, 3332693});
}

// Records the sleeps and the checks of a delay.
class RecordingClock : public platform::runtime::Clock {
public:
    std::int64_t now = 0;
    std::vector<std::int64_t> sleeps;
    std::int64_t milliseconds() override { return now; }
    std::int64_t time_of_day_ms() override { return 0; }
    void sleep_ms(std::int64_t ms) override
    {
        sleeps.push_back(ms);
        now += ms;
    }
    void yield() override {}
    void idle_ms(std::unique_lock<std::mutex>& /*lock*/, std::condition_variable& /*woken*/,
                 std::int64_t /*ms*/) override
    {
    }
};

TEST(DelaySeconds, SleepsNineMillisecondsAtATimeAndTheRestInOnePiece)
{
    const std::pair<double, std::vector<std::int64_t>> cases[] = {
        {0.02, {9, 9, 2}}, {0.0, {1}},     {0.0005, {1}},       {0.009, {9}},
        {0.0099, {9}},     {0.01, {9, 1}}, {0.0195, {9, 9, 1}}, {0.028, {9, 9, 9, 1}},
    };
    Session session;
    for (const auto& [seconds, sleeps] : cases) {
        RecordingClock clock;
        platform::runtime::set_clock(&clock);
        platform::delay_seconds(seconds);
        platform::runtime::set_clock(nullptr);
        EXPECT_EQ(clock.sleeps, sleeps) << seconds << " s";
    }
}

TEST(DelaySeconds, CountsFromTheCallAndRunsTheChecks)
{
    routines::marks.clear();
    Session session;
    session.start(routines::frame_loop);
    session.run_frames(1);
    EXPECT_EQ(session.elapsed_ms(), 0);
    session.run_frames(50);
    EXPECT_EQ(session.elapsed_ms(), 50 * 20);
    EXPECT_EQ(routines::marks.size(), 51u);

    // A request to end acts inside the wait at once.
    session.request_end();
    session.run_until_end();
    EXPECT_EQ(session.elapsed_ms(), 50 * 20);
    EXPECT_EQ(routines::marks.size(), 51u);
}

TEST(DelaySeconds, OutsideItsRangeIsError5AndNoWait)
{
    Session session;
    for (const double seconds : {-0.001, 2147483.648, std::nan("")}) {
        platform::delay_seconds(seconds);
        EXPECT_EQ(take_error(session), 5) << seconds;
    }
    EXPECT_EQ(session.elapsed_ms(), 0);
}

}  // namespace
