// The game's fixed arrays, indexed as the game dimensions them (lower to upper
// bound, both included). Every access goes through the runtime's subscript
// check: an index held in a number is rounded to the nearest whole number first,
// and an index outside the bounds raises error 9 and names the first element.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace platform {

template <typename Element, int Lower, int Upper>
struct Array {
    static constexpr std::int64_t count = std::int64_t{Upper} - Lower + 1;
    Element element[count];

    Element& operator()(float index) { return element[check_subscript(round_half_even(index) - Lower, count)]; }
    Element& operator()(int index) { return element[check_subscript(std::int64_t{index} - Lower, count)]; }
    const Element& operator()(float index) const
    {
        return element[check_subscript(round_half_even(index) - Lower, count)];
    }
    const Element& operator()(int index) const
    {
        return element[check_subscript(std::int64_t{index} - Lower, count)];
    }
};

}  // namespace platform
