// The random spot rule, shared by the creatures' placement and respawn and by
// the kills that bring a police creature or a bomb onto the field.
#pragma once

#include "platform/platform.h"

// The spot and direction that the rule has drawn last, whole numbers.
extern float try_x, try_y, try_dir;

// A random whole number from 1 to n. The generator gives k / 2^24; the product
// is formed in double precision, where it is exact, so the floor is (k * n) >> 24.
inline float random_whole_number(double n)
{
    return static_cast<float>(platform::floor(static_cast<double>(platform::random_number()) * n) + 1);
}

// try_x from 1 to 280, then try_y from 1 to 160, both drawn again, x first,
// until the spot lies right of column 12 and below row 9. No direction.
void pick_random_spot();
