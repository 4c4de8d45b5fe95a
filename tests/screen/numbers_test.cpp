// Numbers: rounding to whole numbers and numbers as the print statement shows them.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

#include "platform/platform.h"

namespace {

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour)
{
    const struct {
        float value;
        std::int32_t expected;
    } cases[] = {
        {2.5f, 2},   {3.5f, 4}, {-0.5f, 0}, {-1.5f, -2}, {0.5f, 0},        {1.5f, 2},
        {-2.5f, -2}, {2.4f, 2}, {2.6f, 3},  {-2.6f, -3}, {0.49999997f, 0}, {8388607.5f, 8388608},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::round_half_even(c.value), c.expected) << "value " << c.value;
    }
}

TEST(RoundHalfEven, ExtendedFormIsSixtyFourBitsWide)
{
    const struct {
        long double value;
        std::int64_t expected;
    } cases[] = {
        {2.5L, 2}, {3.5L, 4}, {-0.5L, 0}, {-1.5L, -2}, {4294967296.5L, 4294967296}, {-4294967297.5L, -4294967298},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::round_half_even(c.value), c.expected) << "value " << static_cast<double>(c.value);
    }
}

TEST(Floor, LargestWholeNumberNotAbove)
{
    EXPECT_EQ(platform::floor(2.999), 2.0);
    EXPECT_EQ(platform::floor(-0.5), -1.0);
    EXPECT_EQ(platform::floor(3.0), 3.0);
    // random_number x 6 as the game forms it: the largest result still gives 5.
    EXPECT_EQ(platform::floor((1.0 - 0x1p-24) * 6), 5.0);
}

TEST(ExtendedPrecision, LongDoubleKeepsSixtyFourBitsOfSignificand)
{
    // On a thread of its own, as the game thread sets it.
    std::thread([] {
        platform::set_extended_precision();
        volatile long double tiny = 0x1p-62L;
        volatile long double sum = 1.0L + tiny;
        EXPECT_NE(sum, 1.0L);
    }).join();
}

#if defined(__i386__) || defined(__x86_64__)
// A new thread already runs the x87 unit at a 64-bit significand; here the
// precision (or the rounding) is first lowered, as a library might leave it, and
// set_extended_precision must bring both back.
TEST(ExtendedPrecision, RaisesALoweredPrecisionAndRoundsToNearestAgain)
{
    const struct {
        const char* what;
        fpu_control_t precision, rounding;
    } cases[] = {
        {"24-bit significand", _FPU_SINGLE, _FPU_RC_NEAREST},
        {"53-bit significand", _FPU_DOUBLE, _FPU_RC_NEAREST},
        {"53-bit significand, rounding toward zero", _FPU_DOUBLE, _FPU_RC_ZERO},
        {"64-bit significand, rounding up", _FPU_EXTENDED, _FPU_RC_UP},
    };
    constexpr fpu_control_t precision_bits = 0x300;  // bits 8-9
    constexpr fpu_control_t rounding_bits = 0xC00;   // bits 10-11
    for (const auto& c : cases) {
        std::thread([&c] {
            fpu_control_t word = 0;
            _FPU_GETCW(word);
            word = static_cast<fpu_control_t>((word & ~(precision_bits | rounding_bits)) | c.precision | c.rounding);
            _FPU_SETCW(word);
            volatile long double one = 1.0L;
            volatile long double tiny = 0x1p-62L;    // kept by a 64-bit significand only
            volatile long double tinier = 0x1p-70L;  // lost when rounding to nearest
            if (c.precision != _FPU_EXTENDED) {
                ASSERT_EQ(one + tiny, 1.0L) << c.what << ": the precision was not lowered";
            }

            platform::set_extended_precision();
            _FPU_GETCW(word);
            EXPECT_EQ(word & precision_bits, _FPU_EXTENDED) << c.what;
            EXPECT_EQ(word & rounding_bits, _FPU_RC_NEAREST) << c.what;
            const long double sum = one + tiny;
            const long double nearest = one + tinier;
            EXPECT_EQ(sum - 1.0L, 0x1p-62L) << c.what;
            EXPECT_EQ(nearest, 1.0L) << c.what;
        }).join();
    }
}
#endif

TEST(IntegerToText, BlankBeforeNumbersOfZeroOrMore)
{
    const struct {
        std::int16_t number;
        const char* text;
    } cases[] = {
        {6, " 6"}, {-3, "-3"}, {0, " 0"}, {-32768, "-32768"}, {32767, " 32767"}, {10, " 10"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::integer_to_text(c.number), c.text) << "number " << c.number;
    }
}

TEST(NumberToText, SevenSignificantDigitsFixedOrScientific)
{
    const struct {
        float number;
        const char* text;
    } cases[] = {
        {57, " 57"},
        {-3, "-3"},
        {9999999, " 9999999"},
        {10000000, " 1E+07"},
        {12345678, " 1.234568E+07"},
        {0.5f, " .5"},
        {0, " 0"},
        {-0.0f, " 0"},
        {16777216, " 1.677722E+07"},
        {-0.25f, "-.25"},
        {123.25f, " 123.25"},
        {1e20f, " 1E+20"},
        {-1.5e-7f, "-1.5E-07"},
        // e - d reaching -8 still prints fixed; below it, scientific.
        {0.1234567f, " .1234567"},
        {0.01234567f, " 1.234567E-02"},
        {0.00001f, " .00001"},
        {1e-8f, " 1E-08"},
        {1000000, " 1000000"},
        {1234567.5f, " 1234568"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::number_to_text(c.number), c.text) << "number " << c.number;
    }
}

}  // namespace
