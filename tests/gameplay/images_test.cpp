// The game's pictures, byte for byte as build_images captures them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "creatures_support.h"

using namespace platform;
using creatures_support::picture;

namespace {

// The body of every creature with its yellow diamond, body colour B, row by
// row: B for the body, Y for the diamond, . for black.
const char* const body_rows[11] = {
    "...........", "...BBBBB...", "..BBBBBBB..", ".BBBBYBBBB.", "BBBBYYYBBBB", "BBBYYYYYBBB",
    "BBBBYYYBBBB", ".BBBBYBBBB.", "..BBBBBBB..", "...BBBBB...", "...........",
};

// The creature picture facing a way: the body, then the brown nose, a plus
// sign centred on (column, row).
std::vector<std::uint8_t> expected_creature(int body_colour, int nose_column, int nose_row)
{
    // Pixels are stored row-major, 11 per row, so (column, row) is at index row * 11 + column.
    std::vector<std::uint8_t> pixels;
    for (int row = 0; row < 11; ++row) {
        for (int column = 0; column < 11; ++column) {
            const char c = body_rows[row][column];
            // B takes the caller's body colour, Y becomes 14 and anything else becomes 0.
            pixels.push_back(static_cast<std::uint8_t>(c == 'B' ? body_colour : c == 'Y' ? 14 : 0));
        }
    }
    // Offsets are {column, row}: the centre, then left, right, above and below.
    const int plus[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& offset : plus) {
        // The nose is written after the body, so it overwrites body or diamond pixels. The centre
        // must sit at least one pixel inside the 11x11 box, or a neighbour's index leaves the row
        // or the vector. For facing up, (5, 2) writes indices 27, 26, 28, 16 and 38.
        pixels[static_cast<std::size_t>((nose_row + offset[1]) * 11 + nose_column + offset[0])] = 6;
    }
    return pixels;
}

// The fixture adds nothing itself; the session read in the last test comes from
// creatures_support::FieldTest.
class ImagesTest : public creatures_support::FieldTest {};

TEST_F(ImagesTest, CreatureFacingUpPixelByPixel)
{
    // Written out in full so that expected_creature itself is checked: the 6s in rows 1 to 3 are
    // the plus centred on column 5, row 2, and the 14s are the diamond.
    const std::vector<std::uint8_t> expected = {
        0, 0, 0, 0,  0,  0,  0,  0,  0, 0, 0,  //
        0, 0, 0, 2,  2,  6,  2,  2,  0, 0, 0,  //
        0, 0, 2, 2,  6,  6,  6,  2,  2, 0, 0,  //
        0, 2, 2, 2,  2,  6,  2,  2,  2, 2, 0,  //
        2, 2, 2, 2,  14, 14, 14, 2,  2, 2, 2,  //
        2, 2, 2, 14, 14, 14, 14, 14, 2, 2, 2,  //
        2, 2, 2, 2,  14, 14, 14, 2,  2, 2, 2,  //
        0, 2, 2, 2,  2,  14, 2,  2,  2, 2, 0,  //
        0, 0, 2, 2,  2,  2,  2,  2,  2, 0, 0,  //
        0, 0, 0, 2,  2,  2,  2,  2,  0, 0, 0,  //
        0, 0, 0, 0,  0,  0,  0,  0,  0, 0, 0,  //
    };
    EXPECT_EQ(picture(creature_image_up, 11, 11), expected);
}

TEST_F(ImagesTest, EveryCreatureAndPolicePictureIsTheBodyWithItsNose)
{
    struct Case {
        const char* name;
        const ImageBuffer<1001>* buffer;
        int body_colour, nose_column, nose_row;
    };
    // Each nose sits three pixels from the centre (5, 5) on the side the picture faces. Police
    // bodies use colour 1 and ordinary creatures use colour 2.
    const Case cases[] = {
        {"creature up", &creature_image_up, 2, 5, 2},     {"creature right", &creature_image_right, 2, 8, 5},
        {"creature down", &creature_image_down, 2, 5, 8}, {"creature left", &creature_image_left, 2, 2, 5},
        {"police up", &police_image_up, 1, 5, 2},         {"police right", &police_image_right, 1, 8, 5},
        {"police down", &police_image_down, 1, 5, 8},     {"police left", &police_image_left, 1, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(picture(*c.buffer, 11, 11), expected_creature(c.body_colour, c.nose_column, c.nose_row));
    }
}

TEST_F(ImagesTest, PoliceDifferFromOrdinaryCreaturesOnlyInTheBodyColour)
{
    const ImageBuffer<1001>* const pairs[4][2] = {{&creature_image_up, &police_image_up},
                                                  {&creature_image_right, &police_image_right},
                                                  {&creature_image_down, &police_image_down},
                                                  {&creature_image_left, &police_image_left}};
    for (const auto& pair : pairs) {
        // Swapping 2 for 1 is enough because 2 appears only in the body: the diamond is 14, the
        // nose 6 and the background 0.
        std::vector<std::uint8_t> recoloured = picture(*pair[0], 11, 11);
        for (std::uint8_t& pixel : recoloured) {
            if (pixel == 2) {
                pixel = 1;
            }
        }
        EXPECT_EQ(recoloured, picture(*pair[1], 11, 11));
    }
}

// The down-facing pictures are drawn over the right-facing ones: the body fill
// must wipe the old diamond and nose, leaving what a cleared screen gives.
TEST_F(ImagesTest, DownFacingPicturesEqualThoseDrawnOnACleanScreen)
{
    for (const int body : {2, 1}) {
        // Clearing first means every pixel the drawing does not touch reads 0, which is the
        // baseline the built pictures are compared against.
        clear_screen();
        // A radius-5 circle at (20, 20) spans 15 to 25, filling the 11x11 box captured below.
        draw_circle(20, 20, 5, body);
        flood_fill(20, 20, body, body);
        draw_circle(20, 20, 2, 14);
        flood_fill(20, 20, 14, 14);
        // The nose centre (20, 23) lies at column 5, row 8 of a box that starts at (15, 15), which
        // is the down-facing nose.
        draw_circle(20, 23, 1, 6);
        set_pixel(20, 23, 6);
        ImageBuffer<1001> clean{};
        // Both corners are inclusive, so 15 to 25 gives 11 by 11.
        capture_image(15, 15, 25, 25, clean);
        const ImageBuffer<1001>& built = body == 2 ? creature_image_down : police_image_down;
        EXPECT_EQ(picture(clean, 11, 11), picture(built, 11, 11)) << "body colour " << body;
    }
}

TEST_F(ImagesTest, Splat)
{
    // 8 wide by 7 high, so 56 pixels.
    const std::vector<std::uint8_t> expected = {
        0, 0, 0, 0, 0, 0, 0, 0,  //
        0, 0, 0, 4, 4, 4, 0, 0,  //
        0, 0, 4, 4, 4, 4, 4, 0,  //
        0, 4, 4, 4, 4, 4, 4, 4,  //
        4, 0, 4, 4, 4, 4, 4, 0,  //
        0, 0, 0, 4, 4, 4, 0, 0,  //
        0, 0, 0, 4, 4, 4, 4, 4,  //
    };
    EXPECT_EQ(picture(splat_image, 8, 7), expected);
}

TEST_F(ImagesTest, Bomb)
{
    // 3 wide by 9 high, so 27 pixels.
    const std::vector<std::uint8_t> expected = {
        0,   0,   8,    //
        0,   8,   0,    //
        182, 182, 182,  //
        182, 14,  14,   //
        182, 14,  14,   //
        182, 14,  14,   //
        182, 14,  14,   //
        182, 14,  14,   //
        182, 14,  14,   //
    };
    EXPECT_EQ(picture(bomb_image, 3, 9), expected);
}

TEST_F(ImagesTest, BlankBlockIsACreaturesSizeOfBlack)
{
    EXPECT_EQ(picture(blank_image, 11, 11), std::vector<std::uint8_t>(121, 0));
}

// Bytes past each picture keep the zeros of the reset, and the screen is left
// cleared for the menu.
TEST_F(ImagesTest, CapturesWriteOnlyTheirOwnBytesAndLeaveTheScreenCleared)
{
    struct Case {
        const char* name;
        std::span<const std::uint8_t> bytes;
        std::size_t used;
    };
    // Each used count is the picture's width times height plus 4: 11 * 11 + 4 = 125, 8 * 7 + 4 =
    // 60 and 3 * 9 + 4 = 31.
    const Case cases[] = {
        {"blank", blank_image.bytes(), 125},
        {"creature up", creature_image_up.bytes(), 125},
        {"creature left", creature_image_left.bytes(), 125},
        {"splat", splat_image.bytes(), 60},
        {"police down", police_image_down.bytes(), 125},
        {"bomb", bomb_image.bytes(), 31},
    };
    for (const Case& c : cases) {
        // ASSERT stops at the first nonzero byte, so a bad buffer reports one byte rather than
        // hundreds.
        for (std::size_t i = c.used; i < c.bytes.size(); ++i) {
            ASSERT_EQ(c.bytes[i], 0) << c.name << " byte " << i;
        }
    }
    // The whole 320x200 screen is scanned, not just the areas the captures used.
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(session.pixel(x, y), 0) << "(" << x << ", " << y << ")";
        }
    }
}

}  // namespace
