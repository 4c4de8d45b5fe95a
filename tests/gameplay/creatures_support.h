// What the tests of the creatures, their pictures, the kills and the bomb share:
// a fresh machine on the 320x200 screen with the game's pictures built, and
// readers for captured pictures and for boxes of the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/headless/headless.h"
#include "platform/image_buffer.h"
#include "platform/platform.h"

namespace creatures_support {

// The palette indices of a captured picture, row by row, after checking its
// header: the width in bits and the height, 16-bit little-endian each.
template <std::size_t Elements>
std::vector<std::uint8_t> picture(const platform::ImageBuffer<Elements>& buffer, int width, int height)
{
    const auto bytes = buffer.bytes();
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), width * 8) << "width in bits";
    EXPECT_EQ(bytes[2] | (bytes[3] << 8), height) << "height";
    return {bytes.begin() + 4, bytes.begin() + 4 + width * height};
}

// The screen's pixels in the box with top-left (x, y), row by row.
inline std::vector<std::uint8_t> screen_box(const platform::headless::Session& session, int x, int y, int width,
                                            int height)
{
    std::vector<std::uint8_t> pixels;
    for (int row = y; row < y + height; ++row) {
        for (int column = x; column < x + width; ++column) {
            pixels.push_back(session.pixel(column, row));
        }
    }
    return pixels;
}

inline void fill_screen_box(int x, int y, int width, int height, int colour)
{
    platform::draw_line(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width - 1),
                        static_cast<float>(y + height - 1), colour, platform::LineKind::filled_box);
}

inline void set_slot(CreatureSlot& slot, int x, int y, int dir, int steps = 0)
{
    slot.x = static_cast<std::int16_t>(x);
    slot.y = static_cast<std::int16_t>(y);
    slot.dir = static_cast<std::int16_t>(dir);
    slot.steps = static_cast<std::int16_t>(steps);
}

// A slot's four fields, for comparing and printing.
struct Fields {
    int x, y, dir, steps;
    bool operator==(const Fields&) const = default;
};
inline Fields fields(const CreatureSlot& slot)
{
    return {slot.x, slot.y, slot.dir, slot.steps};
}
inline std::ostream& operator<<(std::ostream& out, const Fields& f)
{
    return out << "(" << f.x << ", " << f.y << ", dir " << f.dir << ", steps " << f.steps << ")";
}

// Seeds the generator as a fresh machine would be seeded. A seed sets bits 8 to
// 23 of the generator's state and keeps its low byte, which is 0 only in the
// start state: the generator is first run on (each draw shows its state, k / 2^24)
// until that byte is 0 again.
inline void reseed(double seed)
{
    while (static_cast<std::uint32_t>(platform::random_number() * 16777216.0f) % 256 != 0) {
    }
    platform::seed_random(seed);
}

// The draw that follows `count` draws from `seed`: after a routine the generator
// must stand exactly there.
inline float draw_after(double seed, int count)
{
    reseed(seed);
    for (int i = 0; i < count; ++i) {
        platform::random_number();
    }
    return platform::random_number();
}

// Whether the generator has made exactly `count` draws since it was seeded with
// `seed` (as a fresh machine is seeded): its next draw is compared with the one
// that follows `count` draws from that seed.
inline testing::AssertionResult made_draws(double seed, int count)
{
    const float next = platform::random_number();
    const float expected = draw_after(seed, count);
    if (next == expected) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "the generator has not made exactly " << count << " draws since seed "
                                       << seed;
}

// A fresh machine on the 320x200 screen, the game state reset, the pictures
// built, six creatures in play and a creature's leg of 30 moves.
class FieldTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::set_extended_precision();
        platform::set_screen_mode(platform::MODE_GRAPHICS);
        fresh_state();
    }

    // The reset empties the picture buffers too, so they are built again.
    static void fresh_state()
    {
        reset_game_state();
        build_images();
        creature_count = 6;
        leg_length = 30;
    }

    platform::headless::Session session;
};

}  // namespace creatures_support
