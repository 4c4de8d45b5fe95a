// One creature run over: the splat, the points, the kill counters in every
// mode, and the police creatures and bombs that they bring.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "creatures_support.h"

using namespace platform;
using creatures_support::Fields;
using creatures_support::made_draws;
using creatures_support::fields;
using creatures_support::reseed;
using creatures_support::fill_screen_box;
using creatures_support::picture;
using creatures_support::screen_box;
using creatures_support::set_slot;

namespace {

class KillsTest : public creatures_support::FieldTest {
protected:
    // The car runs over the creature of `slot`, standing at (x, y).
    static void kill(int slot = 1, int x = 200, int y = 100)
    {
        set_slot(creatures(slot), x, y, 2, 7);
        hit_index = static_cast<float>(slot);
        run_over_creature();
    }
};

TEST_F(KillsTest, FirstKillScoresAndDrawsNothing)
{
    reseed(43200);
    kill();
    EXPECT_EQ(score, 1);
    EXPECT_EQ(kills_since_police, 1);
    EXPECT_EQ(kills_since_bomb, 1);
    EXPECT_EQ(police_count, 0);
    EXPECT_EQ(bomb_pos(1), 0);
    EXPECT_EQ(fields(creatures(1)), (Fields{0, 0, 0, 0}));
    EXPECT_TRUE(made_draws(43200, 0));
}

// The creatures' boxes are blacked out, then the splat goes into the upper
// left of the box of the creature run over.
TEST_F(KillsTest, SplatWhereTheCreatureStood)
{
    fill_screen_box(0, 0, 320, 200, 5);
    creature_count = 2;
    set_slot(creatures(2), 30, 40, 1);
    kill(1, 200, 100);

    std::vector<std::uint8_t> expected(11 * 11, 0);
    const std::vector<std::uint8_t> splat = picture(splat_image, 8, 7);
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 8; ++column) {
            expected[static_cast<std::size_t>(row * 11 + column)] = splat[static_cast<std::size_t>(row * 8 + column)];
        }
    }
    EXPECT_EQ(screen_box(session, 200, 100, 11, 11), expected);
    EXPECT_EQ(screen_box(session, 30, 40, 11, 11), std::vector<std::uint8_t>(121, 0));
    EXPECT_EQ(session.pixel(199, 100), 5);
    EXPECT_EQ(session.pixel(211, 110), 5);
    EXPECT_EQ(fields(creatures(1)), (Fields{0, 0, 0, 0}));
}

// Kills counted from the start of a game in each mode.
TEST_F(KillsTest, CountersInEveryMode)
{
    struct Case {
        const char* name;
        float mode;
        int kills;
        float score, police, kills_since_police, kills_since_bomb;
        int bombs;
    };
    const Case cases[] = {
        {"normal, fifth kill", MODE_NORMAL, 5, 5, 0, 5, 5, 0},
        {"normal, sixth kill", MODE_NORMAL, 6, 6, 1, 0, 6, 0},
        {"normal, 29th kill", MODE_NORMAL, 29, 29, 4, 5, 29, 0},
        {"normal, 30th kill", MODE_NORMAL, 30, 30, 5, 0, 0, 1},
        {"one police, sixth kill", MODE_ONE_POLICE, 6, 6, 1, 0, 6, 0},
        {"one police, 12th kill", MODE_ONE_POLICE, 12, 12, 1, 0, 12, 0},
        {"one police, 30th kill", MODE_ONE_POLICE, 30, 30, 1, 0, 0, 1},
        {"fifty points, third kill", MODE_FIFTY_POINTS, 3, 150, 0, 3, 3, 0},
        {"fifty points, 30th kill", MODE_FIFTY_POINTS, 30, 1500, 5, 0, 0, 1},
        {"bomb every kill, first kill", MODE_BOMB_EVERY_KILL, 1, 1, 0, 1, 0, 1},
        {"bomb every kill, sixth kill", MODE_BOMB_EVERY_KILL, 6, 6, 1, 0, 0, 6},
        {"no police, sixth kill", MODE_NO_POLICE, 6, 6, 0, 0, 6, 0},
        {"no police, 60th kill", MODE_NO_POLICE, 60, 60, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_state();
        game_mode = c.mode;
        reseed(43200);
        int bombs = 0;
        for (int k = 0; k < c.kills; ++k) {
            kill(1 + k % 6);
            if (bomb_pos(1) != 0) {
                ++bombs;
                bomb_pos(1) = 0;
            }
        }
        EXPECT_EQ(score, c.score);
        EXPECT_EQ(police_count, c.police);
        EXPECT_EQ(kills_since_police, c.kills_since_police);
        EXPECT_EQ(kills_since_bomb, c.kills_since_bomb);
        EXPECT_EQ(bombs, c.bombs);
        for (int slot = 1; slot <= 200; ++slot) {
            const bool placed = police(slot).x != 0;
            ASSERT_EQ(placed, slot <= c.police) << "police slot " << slot;
        }
    }
}

TEST_F(KillsTest, SixthKillPlacesAPoliceCreature)
{
    kills_since_police = 5;
    reseed(43200);
    kill();
    EXPECT_EQ(kills_since_police, 0);
    EXPECT_EQ(police_count, 1);
    EXPECT_EQ(fields(police(1)), (Fields{155, 83, 1, 0}));
    EXPECT_TRUE(made_draws(43200, 3));
}

// A second police creature is due but not placed: the count goes to 2 and back
// to 1, slot 2 is not written, and the generator is not touched.
TEST_F(KillsTest, TwelfthKillInOnePoliceModePlacesNothing)
{
    game_mode = MODE_ONE_POLICE;
    police_count = 1;
    set_slot(police(1), 60, 70, 2, 4);
    kills_since_police = 5;
    kills_since_bomb = 11;
    reseed(43200);
    kill();
    EXPECT_EQ(police_count, 1);
    EXPECT_EQ(fields(police(1)), (Fields{60, 70, 2, 4}));
    EXPECT_EQ(fields(police(2)), (Fields{0, 0, 0, 0}));
    EXPECT_TRUE(made_draws(43200, 0));
}

// When both come due in one kill the police creature is placed first: it takes
// noon's first spot and direction, and the bomb the spot after them.
TEST_F(KillsTest, PoliceCreatureIsPlacedBeforeTheBomb)
{
    struct Case {
        const char* name;
        float mode;
        float police_before, kills_since_bomb_before;
    };
    const Case cases[] = {
        {"normal, 30th kill", MODE_NORMAL, 4, 29},
        {"bomb every kill, sixth kill", MODE_BOMB_EVERY_KILL, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_state();
        game_mode = c.mode;
        police_count = c.police_before;
        kills_since_police = 5;
        kills_since_bomb = c.kills_since_bomb_before;
        reseed(43200);
        kill();
        const int slot = static_cast<int>(c.police_before) + 1;
        EXPECT_EQ(police_count, slot);
        EXPECT_EQ(fields(police(slot)), (Fields{155, 83, 1, 0}));
        EXPECT_EQ(bomb_pos(1), 112);
        EXPECT_EQ(bomb_pos(2), 10);
        EXPECT_EQ(kills_since_bomb, 0);
        EXPECT_TRUE(made_draws(43200, 5));
    }
}

// The bomb is put in the next frame; the 3x9 box under it is saved now.
TEST_F(KillsTest, BombSavesTheBoxUnderIt)
{
    for (int x = 0; x < 320; ++x) {
        draw_line(static_cast<float>(x), 0, static_cast<float>(x), 199, x % 7 + 1);
    }
    kills_since_bomb = 29;
    reseed(43201);
    kill(1, 200, 100);
    const int x = static_cast<int>(bomb_pos(1));
    const int y = static_cast<int>(bomb_pos(2));
    ASSERT_TRUE(x >= 13 && x <= 280 && y >= 10 && y <= 160) << x << ", " << y;
    EXPECT_EQ(picture(bomb_background, 3, 9), screen_box(session, x, y, 3, 9));
    EXPECT_NE(screen_box(session, x, y, 3, 9), picture(bomb_image, 3, 9)) << "not drawn yet";
}

// An uncollected bomb stays on the field as a picture when the next one comes,
// but only the new one counts.
TEST_F(KillsTest, UncollectedBombStaysAsScenery)
{
    game_mode = MODE_BOMB_EVERY_KILL;
    creature_count = 1;
    reseed(43200);
    kill(1, 200, 100);
    const float first_x = bomb_pos(1), first_y = bomb_pos(2);
    draw_creatures_and_bomb();
    kill(1, 200, 100);
    ASSERT_TRUE(bomb_pos(1) != first_x || bomb_pos(2) != first_y);
    draw_creatures_and_bomb();
    const std::vector<std::uint8_t> bomb = picture(bomb_image, 3, 9);
    EXPECT_EQ(screen_box(session, static_cast<int>(first_x), static_cast<int>(first_y), 3, 9), bomb);
    EXPECT_EQ(screen_box(session, static_cast<int>(bomb_pos(1)), static_cast<int>(bomb_pos(2)), 3, 9), bomb);
}

// The second kill of a pass skips the slot emptied by the first: no black
// block lands at the top-left corner of the screen.
TEST_F(KillsTest, SecondKillOfAPassSkipsTheEmptiedSlot)
{
    fill_screen_box(0, 0, 320, 200, 5);
    creature_count = 2;
    kill(1, 100, 100);
    kill(2, 104, 103);
    EXPECT_EQ(screen_box(session, 0, 0, 11, 11), std::vector<std::uint8_t>(121, 5));
    EXPECT_EQ(score, 2);
    EXPECT_EQ(fields(creatures(1)), (Fields{0, 0, 0, 0}));
    EXPECT_EQ(fields(creatures(2)), (Fields{0, 0, 0, 0}));
}

// A slot that a detonation emptied keeps the removed creature's count: the new
// police creature there makes only the rest of that leg before it turns.
TEST_F(KillsTest, PoliceSpawnedIntoAnOldSlotKeepsItsCount)
{
    set_slot(police(1), 0, 40, 3, 20);
    kills_since_police = 5;
    reseed(43200);
    kill();
    EXPECT_EQ(fields(police(1)), (Fields{155, 83, 1, 20}));

    creature_count = 0;
    for (int move = 1; move <= 11; ++move) {
        move_creatures();
        ASSERT_EQ(fields(police(1)), (Fields{155, 83 - move, 1, 20 + move})) << "move " << move;
    }
    move_creatures();
    EXPECT_EQ(police(1).y, 72);
    EXPECT_NE(police(1).dir, 1);
    EXPECT_EQ(police(1).steps, 0);
}

}  // namespace
