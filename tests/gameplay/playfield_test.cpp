// The playfield's outline, its strips and the score line above it.
#include <gtest/gtest.h>

#include <string>

#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/steps.h"

namespace {

using platform::headless::Session;

// The colour every pixel of the field should have after the frame is drawn.
int frame_colour(int x, int y)
{
    // Rows 0 to 8 and 183 to 199 are the blue strips above and below the field, outside the
    // outline.
    if (y <= 8 || y >= 183) {
        return 1;
    }
    // Checked after the strips, so the outline in colour 8 is rows 9 and 182 plus columns 0 and
    // 319 between them; everything inside is field colour 0.
    if (y == 9 || y == 182 || x == 0 || x == 319) {
        return 8;
    }
    return 0;
}

TEST(PlayfieldFrame, OutlineStripsAndFieldCoverTheScreen)
{
    Session session;
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    draw_playfield_frame();
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Only the first five wrong pixels get a message, so a wholly wrong screen gives five
            // failures and a count, not 64000 messages.
            if (session.pixel(x, y) != frame_colour(x, y) && ++wrong <= 5) {
                ADD_FAILURE() << "(" << x << ", " << y << ") is " << int{session.pixel(x, y)} << ", not "
                              << frame_colour(x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    for (const auto& [x, y] : {std::pair{0, 9}, {319, 9}, {0, 182}, {319, 182}}) {
        EXPECT_EQ(session.pixel(x, y), 8) << "corner (" << x << ", " << y << ")";
    }
    // (1, 10) is the first pixel inside the outline, next to the top-left corner.
    EXPECT_EQ(session.pixel(1, 10), 0);
}

// The pixels of text row 1, columns first..last: every one 15 or 0 (opaque cells).
bool cells_are_white_on_black(const Session& session, int first, int last)
{
    for (int y = 0; y < 8; ++y) {
        // Text row 1 is pixels y 0 to 7, and column c covers x 8*(c-1) to 8*c-1; column 10, for
        // example, is x 72 to 79.
        for (int x = 8 * (first - 1); x < 8 * last; ++x) {
            const int colour = session.pixel(x, y);
            if (colour != 15 && colour != 0) {
                return false;
            }
        }
    }
    return true;
}

bool cell_is_blank(const Session& session, int column)
{
    for (int y = 0; y < 8; ++y) {
        for (int x = 8 * (column - 1); x < 8 * column; ++x) {
            if (session.pixel(x, y) != 0) {
                return false;
            }
        }
    }
    return true;
}

struct ScoreCase {
    float score;
    std::string digits;  // the line without its trailing blank
};

TEST(PlayfieldScoreLine, PrintsTheLabelAndTheScoreFromColumnTen)
{
    // Up to 9999999 the score prints as a whole number; from 10000000 it takes exponent form,
    // shortened to six decimals, as 16777216 shows.
    const ScoreCase cases[] = {
        {0, "PISTEET: 0"},
        {57, "PISTEET: 57"},
        {9999999, "PISTEET: 9999999"},
        {10000000, "PISTEET: 1E+07"},
        {16777216, "PISTEET: 1.677722E+07"},
    };
    for (const ScoreCase& c : cases) {
        Session session;
        platform::set_screen_mode(platform::MODE_GRAPHICS);
        draw_playfield_frame();
        score = c.score;
        print_score_line();
        // "PISTEET: 0" has 10 characters, so it fills columns 10 to 19 and its trailing blank
        // lands in column 20.
        const int last = 10 + static_cast<int>(c.digits.size());  // the trailing blank's column
        EXPECT_EQ(session.graphics_text(1, 10, static_cast<int>(c.digits.size())), c.digits) << c.score;
        EXPECT_TRUE(cell_is_blank(session, last)) << c.score;
        EXPECT_TRUE(cells_are_white_on_black(session, 10, last)) << c.score;
        // The strip stays blue around the line and below it.
        EXPECT_EQ(session.pixel(8 * 9 - 1, 0), 1) << c.score;
        EXPECT_EQ(session.pixel(8 * last, 0), 1) << c.score;
        EXPECT_EQ(session.pixel(80, 8), 1) << c.score;
        EXPECT_FALSE(platform::error_pending()) << c.score;
    }
}

// "PISTEET: 9999999" fills columns 10 to 25 with its blank in 26; the later 14-character line and
// its blank cover only columns 10 to 24, so column 25 still shows the old 9.
TEST(PlayfieldScoreLine, AShorterNumberLeavesTheCellsAfterItAsTheyWere)
{
    Session session;
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    draw_playfield_frame();
    score = 9999999;
    print_score_line();
    score = 10000000;
    print_score_line();
    EXPECT_EQ(session.graphics_text(1, 10, 14), "PISTEET: 1E+07");
    EXPECT_TRUE(cell_is_blank(session, 24));
    EXPECT_EQ(session.graphics_text(1, 25, 1), "9");
    EXPECT_TRUE(cell_is_blank(session, 26));
    EXPECT_EQ(session.pixel(8 * 26, 0), 1);
}

}  // namespace
