// Putting the figures on the field and taking them off.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "creatures_support.h"

using namespace platform;
using creatures_support::fill_screen_box;
using creatures_support::picture;
using creatures_support::screen_box;
using creatures_support::set_slot;

namespace {

// What the screen should show: pictures pasted whole, in order, onto black.
struct Canvas {
    std::vector<std::uint8_t> pixel = std::vector<std::uint8_t>(320 * 200, 0);

    // Pastes overwrite every pixel of the box, zeros included, so a later picture hides what lies
    // under its whole rectangle, just as the game is expected to draw; the box must lie inside
    // 320x200.
    void paste(int x, int y, const std::vector<std::uint8_t>& picture_pixels, int width, int height)
    {
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                pixel[static_cast<std::size_t>((y + row) * 320 + x + column)] =
                    picture_pixels[static_cast<std::size_t>(row * width + column)];
            }
        }
    }
    // Reads in the same row-by-row order as screen_box, so the two vectors compare element for
    // element.
    std::vector<std::uint8_t> box(int x, int y, int width, int height) const
    {
        std::vector<std::uint8_t> pixels;
        for (int row = y; row < y + height; ++row) {
            for (int column = x; column < x + width; ++column) {
                pixels.push_back(pixel[static_cast<std::size_t>(row * 320 + column)]);
            }
        }
        return pixels;
    }
};

// The base sets six creatures in play; zeroing them here means only the figures a test sets up can
// reach the screen.
class FiguresTest : public creatures_support::FieldTest {
protected:
    void SetUp() override
    {
        FieldTest::SetUp();
        creature_count = 0;
    }
    // A failing ASSERT_EQ returns from this helper at the first wrong pixel and names its
    // coordinates, rather than reporting up to 64000 failures.
    void expect_screen_is(const Canvas& canvas)
    {
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                ASSERT_EQ(session.pixel(x, y), canvas.pixel[static_cast<std::size_t>(y * 320 + x)])
                    << "(" << x << ", " << y << ")";
            }
        }
    }
};

TEST_F(FiguresTest, EachDirectionPutsItsPicture)
{
    struct Case {
        bool police_group;
        int dir;
        const ImageBuffer<1001>* image;
    };
    // One case for each of the four directions in each group, each tied to the picture it should
    // put at (50, 60).
    const Case cases[] = {
        {false, 1, &creature_image_up},   {false, 2, &creature_image_right}, {false, 3, &creature_image_down},
        {false, 4, &creature_image_left}, {true, 1, &police_image_up},       {true, 2, &police_image_right},
        {true, 3, &police_image_down},    {true, 4, &police_image_left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.police_group ? "police" : "creature") << " dir " << c.dir);
        // Each case starts from a black screen, so the earlier case's picture cannot show in this
        // one.
        clear_screen();
        creature_count = c.police_group ? 0 : 1;
        police_count = c.police_group ? 1 : 0;
        set_slot(c.police_group ? police(1) : creatures(1), 50, 60, c.dir);
        draw_creatures_and_bomb();
        Canvas canvas;
        // The picture header must give a width of 88 bits (11 times 8) and 11 rows.
        canvas.paste(50, 60, picture(*c.image, 11, 11), 11, 11);
        expect_screen_is(canvas);
    }
}

// Later puts cover earlier ones with their whole box, the black around the disc
// included: higher slots over lower ones, police over ordinary creatures, the
// bomb over all.
TEST_F(FiguresTest, LaterFiguresCoverEarlierOnes)
{
    creature_count = 2;
    police_count = 2;
    // The four 11x11 boxes and the bomb's 3x9 box overlap around (106, 58), so the order of
    // drawing decides every shared pixel.
    set_slot(creatures(1), 100, 50, 1);
    set_slot(creatures(2), 105, 52, 2);
    set_slot(police(1), 109, 55, 3);
    set_slot(police(2), 96, 58, 4);
    bomb_pos(1) = 106;
    bomb_pos(2) = 57;
    draw_creatures_and_bomb();

    Canvas canvas;
    canvas.paste(100, 50, picture(creature_image_up, 11, 11), 11, 11);
    canvas.paste(105, 52, picture(creature_image_right, 11, 11), 11, 11);
    canvas.paste(109, 55, picture(police_image_down, 11, 11), 11, 11);
    canvas.paste(96, 58, picture(police_image_left, 11, 11), 11, 11);
    // Pasted last, the bomb shows over both groups in the expected screen.
    canvas.paste(106, 57, picture(bomb_image, 3, 9), 3, 9);
    expect_screen_is(canvas);
}

TEST_F(FiguresTest, FiguresAtTheFarEdgesOfTheirAreas)
{
    creature_count = 1;
    // The creature's box spans columns 289 to 299 and rows 167 to 177, and the bomb's columns 280
    // to 282 and rows 160 to 168.
    set_slot(creatures(1), 289, 167, 3);
    bomb_pos(1) = 280;
    bomb_pos(2) = 160;
    draw_creatures_and_bomb();
    // The session must record no report while these boxes at the edges are put.
    EXPECT_TRUE(session.reports().empty());
    Canvas canvas;
    canvas.paste(289, 167, picture(creature_image_down, 11, 11), 11, 11);
    canvas.paste(280, 160, picture(bomb_image, 3, 9), 3, 9);
    expect_screen_is(canvas);
}

// An emptied slot, a police group of none, a bomb at column 0 and a direction
// that is none of the four put nothing, and no black block either.
TEST_F(FiguresTest, WhatIsNotOnTheFieldIsNeitherDrawnNorBlackedOut)
{
    struct Case {
        const char* name;
        float creatures_in_play, police_in_play;
        CreatureSlot creature, police_slot;
        float bomb_x, bomb_y;
    };
    const Case cases[] = {
        {"an emptied slot", 1, 0, {0, 0, 0, 0}, {}, 0, 0},
        {"police slots with none in play", 0, 0, {}, {60, 70, 2, 5}, 0, 0},
        {"police slots emptied by a detonation", 0, 0, {}, {0, 70, 2, 5}, 0, 0},
        {"a bomb at column 0", 0, 0, {}, {}, 0, 50},
        {"a creature facing no way", 1, 0, {60, 70, 5, 0}, {}, 0, 0},
        {"a police creature facing no way", 0, 1, {}, {60, 70, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Colour 5 everywhere makes both a put picture and a black block show up as a change.
        fill_screen_box(0, 0, 320, 200, 5);
        creature_count = c.creatures_in_play;
        police_count = c.police_in_play;
        creatures(1) = c.creature;
        police(1) = c.police_slot;
        bomb_pos(1) = c.bomb_x;
        bomb_pos(2) = c.bomb_y;
        draw_creatures_and_bomb();
        // Erasing is checked only in the cases with no figure in play, where it too must leave the
        // colour 5 untouched.
        if (c.creatures_in_play + c.police_in_play == 0) {
            erase_creatures();
        }
        EXPECT_EQ(screen_box(session, 0, 0, 320, 200), std::vector<std::uint8_t>(320 * 200, 5));
    }
}

TEST_F(FiguresTest, EraseBlacksOutEveryLiveCreaturesBox)
{
    fill_screen_box(0, 0, 320, 200, 5);
    creature_count = 3;
    police_count = 1;
    set_slot(creatures(1), 20, 30, 1);
    set_slot(creatures(2), 0, 0, 0);  // emptied by a kill of this frame
    set_slot(creatures(3), 289, 167, 4);
    set_slot(police(1), 150, 80, 2);
    erase_creatures();

    Canvas canvas;
    // The expected screen starts as the same colour 5 fill, with black boxes only for the three
    // live slots.
    canvas.paste(0, 0, std::vector<std::uint8_t>(320 * 200, 5), 320, 200);
    // 121 is 11 times 11, one creature's box.
    const std::vector<std::uint8_t> black(121, 0);
    canvas.paste(20, 30, black, 11, 11);
    canvas.paste(289, 167, black, 11, 11);
    canvas.paste(150, 80, black, 11, 11);
    expect_screen_is(canvas);
}

// The field under the bomb comes back as it was when the bomb was placed,
// whatever was drawn or wiped there since.
TEST_F(FiguresTest, EraseBombPutsBackTheBoxSavedUnderIt)
{
    // A diagonal of colour 4 with y = x - 40 crosses the bomb's box; (100, 60) is on it, which is
    // row 2, column 0 of the saved box.
    for (int x = 95; x < 110; ++x) {
        set_pixel(static_cast<float>(x), static_cast<float>(x - 40), 4);
    }
    bomb_pos(1) = 100;
    bomb_pos(2) = 58;
    // Columns 100 to 102 and rows 58 to 66 give the 3x9 box that the bomb covers at (100, 58).
    capture_image(100, 58, 102, 66, bomb_background);
    const std::vector<std::uint8_t> saved = screen_box(session, 100, 58, 3, 9);
    ASSERT_EQ(saved[2 * 3 + 0], 4);

    draw_creatures_and_bomb();
    ASSERT_EQ(screen_box(session, 100, 58, 3, 9), picture(bomb_image, 3, 9));
    put_image(98, 56, blank_image);  // a creature walks across part of it
    erase_bomb();
    EXPECT_EQ(screen_box(session, 100, 58, 3, 9), saved);
    // (99, 59) was on the diagonal and lies one column left of the saved box, so after the blank
    // picture covers it the test expects it to stay 0.
    EXPECT_EQ(session.pixel(99, 59), 0) << "outside the saved box the wipe stays";
}

}  // namespace
