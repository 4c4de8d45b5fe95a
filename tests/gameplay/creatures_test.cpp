// The creatures' places and their walk. The generator is seeded from the clock
// of a headless machine, which reads noon (43200 seconds) unless told otherwise,
// so every place and every turn below is fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "creatures_support.h"
#include "gameplay/random_spot.h"

using namespace platform;
using creatures_support::Fields;
using creatures_support::made_draws;
using creatures_support::fields;
using creatures_support::reseed;
using creatures_support::set_slot;

namespace {

class CreaturesTest : public creatures_support::FieldTest {};

TEST_F(CreaturesTest, PlacesAtNoon)
{
    place_creatures();
    const Fields expected[6] = {{155, 83, 1, 0}, {112, 10, 2, 0},  {110, 159, 1, 0},
                                {66, 158, 3, 0}, {246, 135, 1, 0}, {271, 107, 4, 0}};
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(fields(creatures(i)), expected[i - 1]) << "creature " << i;
    }
    EXPECT_EQ(fields(creatures(0)), (Fields{0, 0, 0, 0}));
    // Six spots, six directions and the one rejected pair: 20 draws.
    EXPECT_TRUE(made_draws(43200, 20));
}

// The third creature's first pair lies above row 10 and is drawn again as a
// whole, x first.
TEST_F(CreaturesTest, RejectedPairIsDrawnAgainWhole)
{
    reseed(43200);
    const std::vector<float> draws = {
        random_whole_number(280), random_whole_number(160), random_whole_number(4),   random_whole_number(280),
        random_whole_number(160), random_whole_number(4),   random_whole_number(280), random_whole_number(160),
    };
    EXPECT_EQ(draws, (std::vector<float>{155, 83, 1, 112, 10, 2, 64, 2}));

    reseed(43200);
    for (int i = 0; i < 6; ++i) {
        random_number();
    }
    pick_random_spot();
    EXPECT_EQ(try_x, 110);
    EXPECT_EQ(try_y, 159);
}

TEST_F(CreaturesTest, SpotsLieRightOfColumn12AndBelowRow9)
{
    reseed(1234.5);
    float least_x = 1000, most_x = 0, least_y = 1000, most_y = 0;
    for (int i = 0; i < 20000; ++i) {
        pick_random_spot();
        least_x = std::min(least_x, try_x);
        most_x = std::max(most_x, try_x);
        least_y = std::min(least_y, try_y);
        most_y = std::max(most_y, try_y);
    }
    EXPECT_EQ(least_x, 13);
    EXPECT_EQ(most_x, 280);
    EXPECT_EQ(least_y, 10);
    EXPECT_EQ(most_y, 160);
}

TEST_F(CreaturesTest, RespawnFillsOnlyEmptiedSlots)
{
    place_creatures();
    set_slot(creatures(3), 0, 0, 0, 0);
    std::vector<Fields> before;
    for (int i = 1; i <= 6; ++i) {
        before.push_back(fields(creatures(i)));
    }
    reseed(43200);
    respawn_creatures();
    for (int i = 1; i <= 6; ++i) {
        const Fields expected = i == 3 ? Fields{155, 83, 1, 0} : before[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(fields(creatures(i)), expected) << "creature " << i;
    }
    EXPECT_TRUE(made_draws(43200, 3));

    // Nothing emptied: nothing drawn.
    reseed(43200);
    respawn_creatures();
    EXPECT_TRUE(made_draws(43200, 0));
}

// One walk step, by the same rule for an ordinary creature and a police
// creature. From noon's seed the directions drawn are 3, 3, 1, 2, ...; from
// one second later 1, 3, 3, ...
TEST_F(CreaturesTest, WalkStep)
{
    struct Case {
        const char* name;
        double seed;
        Fields start;
        Fields after;
        int draws;
    };
    const Case cases[] = {
        {"up", 43200, {100, 100, 1, 0}, {100, 99, 1, 1}, 0},
        {"right", 43200, {100, 100, 2, 7}, {101, 100, 2, 8}, 0},
        {"down", 43200, {100, 100, 3, 0}, {100, 101, 3, 1}, 0},
        {"left", 43200, {100, 100, 4, 0}, {99, 100, 4, 1}, 0},
        {"onto the left bound", 43200, {14, 100, 4, 3}, {13, 100, 4, 4}, 0},
        {"onto the right bound", 43200, {288, 100, 2, 3}, {289, 100, 2, 4}, 0},
        {"onto the top bound", 43200, {100, 11, 1, 3}, {100, 10, 1, 4}, 0},
        {"onto the bottom bound", 43200, {100, 166, 3, 3}, {100, 167, 3, 4}, 0},
        {"the right edge", 43200, {289, 100, 2, 5}, {289, 100, 3, 0}, 1},
        {"the left edge", 43200, {13, 100, 4, 9}, {13, 100, 3, 0}, 1},
        {"the top edge", 43200, {100, 10, 1, 9}, {100, 10, 3, 0}, 1},
        // 3 is drawn twice and given up for the 1 after it.
        {"the bottom edge", 43200, {100, 167, 3, 9}, {100, 167, 1, 0}, 3},
        {"the corner", 43201, {13, 10, 4, 0}, {13, 10, 1, 0}, 1},
        {"the corner facing up", 43201, {13, 10, 1, 0}, {13, 10, 3, 0}, 2},
        {"30 moves made", 43200, {100, 100, 2, 30}, {101, 100, 2, 31}, 0},
        {"the turn after 31 moves", 43200, {100, 100, 2, 31}, {100, 100, 3, 0}, 1},
    };
    for (const bool police_group : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(police_group ? "police, " : "creature, ") + c.name);
            creature_count = police_group ? 0 : 1;
            police_count = police_group ? 1 : 0;
            CreatureSlot& slot = police_group ? police(1) : creatures(1);
            set_slot(slot, c.start.x, c.start.y, c.start.dir, c.start.steps);
            reseed(c.seed);
            move_creatures();
            EXPECT_EQ(fields(slot), c.after);
            EXPECT_TRUE(made_draws(c.seed, c.draws));
        }
    }
}

TEST_F(CreaturesTest, TurnsAfter31MovesAndNeverLeavesItsArea)
{
    creature_count = 1;
    set_slot(creatures(1), 100, 100, 2, 0);
    reseed(43200);
    for (int frame = 1; frame <= 31; ++frame) {
        move_creatures();
        ASSERT_EQ(fields(creatures(1)), (Fields{100 + frame, 100, 2, frame})) << "frame " << frame;
    }
    move_creatures();
    EXPECT_EQ(fields(creatures(1)), (Fields{131, 100, 3, 0}));

    for (int frame = 0; frame < 5000; ++frame) {
        move_creatures();
        const CreatureSlot& slot = creatures(1);
        ASSERT_TRUE(slot.x >= 13 && slot.x <= 289 && slot.y >= 10 && slot.y <= 167 && slot.steps <= 31)
            << fields(slot) << " in frame " << frame;
    }
}

// Turned up in the corner, the creature turns again in the next frame.
TEST_F(CreaturesTest, CornerTurnsUntilItLeadsAway)
{
    creature_count = 1;
    set_slot(creatures(1), 13, 10, 4, 0);
    reseed(43201);
    move_creatures();
    EXPECT_EQ(fields(creatures(1)), (Fields{13, 10, 1, 0}));
    move_creatures();
    EXPECT_EQ(fields(creatures(1)), (Fields{13, 10, 3, 0}));
    move_creatures();
    EXPECT_EQ(fields(creatures(1)), (Fields{13, 11, 3, 1}));
}

// The ordinary creatures draw before the police: the creature at the bottom
// edge takes 3, 3, 1 and the police creature at the right edge then 2, 1.
TEST_F(CreaturesTest, OrdinaryCreaturesTurnBeforeThePolice)
{
    creature_count = 1;
    police_count = 1;
    set_slot(creatures(1), 100, 167, 3, 0);
    set_slot(police(1), 289, 50, 2, 0);
    reseed(43200);
    move_creatures();
    EXPECT_EQ(fields(creatures(1)), (Fields{100, 167, 1, 0}));
    EXPECT_EQ(fields(police(1)), (Fields{289, 50, 1, 0}));
}

TEST_F(CreaturesTest, EmptyGroupsDrawNothing)
{
    creature_count = 0;
    police_count = 0;
    set_slot(creatures(1), 289, 100, 2, 31);
    set_slot(police(1), 289, 100, 2, 31);
    reseed(43200);
    move_creatures();
    respawn_creatures();
    EXPECT_TRUE(made_draws(43200, 0));
    EXPECT_EQ(fields(creatures(1)), (Fields{289, 100, 2, 31}));
    EXPECT_EQ(fields(police(1)), (Fields{289, 100, 2, 31}));
}

// Every creature is blacked out where it was drawn before anything moves; the
// next frame draws it at its new place.
TEST_F(CreaturesTest, MoveBlanksTheCreaturesFirst)
{
    creature_count = 2;
    police_count = 1;
    set_slot(creatures(1), 40, 40, 2, 0);
    set_slot(creatures(2), 100, 60, 3, 0);
    set_slot(police(1), 200, 100, 1, 0);
    draw_creatures_and_bomb();
    ASSERT_EQ(session.pixel(45, 45), 14);
    ASSERT_EQ(session.pixel(105, 65), 14);
    ASSERT_EQ(session.pixel(205, 105), 14);
    move_creatures();
    EXPECT_EQ(creatures_support::screen_box(session, 40, 40, 12, 12), std::vector<std::uint8_t>(144, 0));
    EXPECT_EQ(creatures_support::screen_box(session, 100, 60, 11, 12), std::vector<std::uint8_t>(132, 0));
    EXPECT_EQ(creatures_support::screen_box(session, 200, 99, 11, 12), std::vector<std::uint8_t>(132, 0));
}

}  // namespace
