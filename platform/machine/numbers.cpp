// Numbers: the conversions of the game's single-precision arithmetic into whole
// numbers, and numbers as the print statement shows them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

#include "platform/platform.h"

namespace platform {

// lrint and llrint round in the current rounding mode, which is to nearest, ties
// to even, unless something has changed it; set_extended_precision keeps it so.
std::int32_t round_half_even(float value)
{
    return static_cast<std::int32_t>(std::lrint(value));
}

std::int64_t round_half_even(long double value)
{
    return std::llrint(value);
}

double floor(double value)
{
    return std::floor(value);
}

void set_extended_precision()
{
#if defined(__i386__) || defined(__x86_64__)
    // The x87 control word: precision control (bits 8-9) to a 64-bit significand,
    // rounding control (bits 10-11) to nearest.
    fpu_control_t word = 0;
    _FPU_GETCW(word);
    word = static_cast<fpu_control_t>((word & ~(_FPU_EXTENDED | _FPU_RC_ZERO)) | _FPU_EXTENDED | _FPU_RC_NEAREST);
    _FPU_SETCW(word);
#endif
}

Text integer_to_text(std::int16_t number)
{
    const std::string digits = std::to_string(number);
    return number >= 0 ? " " + digits : digits;
}

Text number_to_text(float number)
{
    const Text sign = std::signbit(number) && number != 0 ? "-" : " ";
    if (number == 0) {
        return " 0";
    }
    if (!std::isfinite(number)) {
        return sign + (std::isnan(number) ? "NAN" : "INF");
    }
    // Seven significant digits of the exact value: "d.dddddde+XX".
    char scientific[32];
    std::snprintf(scientific, sizeof scientific, "%.6e", std::fabs(static_cast<double>(number)));
    std::string digits;
    digits += scientific[0];
    digits.append(scientific + 2, 6);
    const int e = std::atoi(scientific + 9);  // the decimal exponent of the first digit
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    const int d = static_cast<int>(digits.size());

    Text text = sign;
    if (e >= 7 || e - d < -8) {
        text += digits[0];
        if (d > 1) {
            text += '.';
            text += digits.substr(1);
        }
        char exponent[16];
        std::snprintf(exponent, sizeof exponent, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
        return text + exponent;
    }
    // The fixed form with max(0, d - e - 1) decimals; no 0 before the point.
    if (e >= 0) {
        for (int i = 0; i <= e; ++i) {
            text += i < d ? digits[static_cast<std::size_t>(i)] : '0';
        }
        if (d > e + 1) {
            text += '.';
            text += digits.substr(static_cast<std::size_t>(e + 1));
        }
    } else {
        text += '.';
        text.append(static_cast<std::size_t>(-e - 1), '0');
        text += digits;
    }
    return text;
}

}  // namespace platform
