// The timer in ticks of 18.2 a second, the random generator, and the delay with
// its checks, on the virtual clock.
#include "tests/runtime/runtime_fixture.h"
#include "tests/runtime/routines.h"

#include <cmath>

#include "platform/machine/runtime_internal.h"

namespace {

using namespace runtime_test;

// The timer's own computation, written out: ms since midnight, seconds, whole
// ticks (ties to even), back to seconds, single precision.
float expected_timer(std::int64_t ms_since_midnight)
{
    const double ticks = std::nearbyint(static_cast<double>(ms_since_midnight % 86'400'000) / 1000 * 18.2);
    return static_cast<float>(ticks / 18.2);
}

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
    const std::int64_t steps_ms[] = {0, 1, 27, 28, 55, 1000, 2999, 3000, 3001, 5500};
    for (const std::int64_t at_ms : steps_ms) {
        platform::runtime::Clock& clock = platform::internal::clock();
        clock.sleep_ms(at_ms - session.elapsed_ms());
        EXPECT_EQ(platform::read_timer(), expected_timer(options.time_of_day_ms + at_ms)) << "at " << at_ms << " ms";
    }
    EXPECT_LT(platform::read_timer(), 6);  // past midnight
}

TEST(ReadTimer, TheStartWaitsForTheWallClocksSecondToChange)
{
    Options options;
    options.time_of_day_ms = 12 * 3600 * 1000 + 400;  // 400 ms into a second
    Session session(options);
    // The origin is the next whole second, reached by the start-up wait.
    EXPECT_EQ(session.elapsed_ms(), 600);
    EXPECT_EQ(platform::read_timer(), expected_timer(43201000));
    EXPECT_NE(platform::read_timer(), 43201.0F);  // 43201 s is no whole number of ticks
}

TEST(Random, StartsFromState0x50000)
{
    Session session;
    std::uint32_t state = 0x50000;
    for (int draw = 0; draw < 1000; ++draw) {
        state = (state * 16598013u + 12820163u) % (1u << 24);
        ASSERT_EQ(platform::random_number(), static_cast<float>(state) / 16777216.0F) << "draw " << draw;
    }
}

TEST(Random, ASeedOf43200GivesState5825792)
{
    Session session;
    platform::seed_random(43200.0);
    std::uint32_t state = 5825792;
    for (int draw = 0; draw < 100; ++draw) {
        state = (state * 16598013u + 12820163u) % (1u << 24);
        ASSERT_EQ(platform::random_number(), static_cast<float>(state) / 16777216.0F) << "draw " << draw;
    }
}

TEST(Random, ASeedKeepsTheStatesLowByte)
{
    Session session;
    platform::random_number();  // state 0x50000 * a + c: low byte 0xC3
    platform::seed_random(43200.0);
    const std::uint32_t state = 5825792 | 0xC3;
    EXPECT_EQ(platform::random_number(),
              static_cast<float>((state * 16598013u + 12820163u) % (1u << 24)) / 16777216.0F);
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
};

TEST(DelaySeconds, SleepsNineMillisecondsAtATimeAndTheRestInOnePiece)
{
    const std::pair<double, std::vector<std::int64_t>> cases[] = {
        {0.02, {9, 9, 2}},
        {0.0, {1}},
        {0.0005, {1}},
        {0.009, {9}},
        {0.0099, {9}},
        {0.01, {9, 1}},
        {0.0195, {9, 9, 1}},
        {0.028, {9, 9, 9, 1}},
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
