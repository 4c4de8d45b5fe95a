// What the car's three probes touch: the creatures' boxes, the police and the
// bomb, in one pass.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "creatures_support.h"

using namespace platform;
using creatures_support::Fields;
using creatures_support::fields;
using creatures_support::reseed;
using creatures_support::set_slot;

namespace {

struct Probe {
    float x, y;
};

// Far from every box of these tests.
constexpr Probe nowhere{300, 190};

void set_probes(Probe p1, Probe p2, Probe p3)
{
    corner1_x = p1.x;
    corner1_y = p1.y;
    corner2_x = p2.x;
    corner2_y = p2.y;
    step_x = p3.x;
    step_y = p3.y;
}

// The probe in each of the three roles in turn, the other two far away.
void set_probe_as(int role, Probe probe)
{
    set_probes(role == 1 ? probe : nowhere, role == 2 ? probe : nowhere, role == 3 ? probe : nowhere);
}

class CollisionsTest : public creatures_support::FieldTest {};

// Every side of the 11x11 box counts as inside, and the comparison is exact.
TEST_F(CollisionsTest, CreatureBox)
{
    struct Case {
        Probe probe;
        bool hit;
    };
    const Case cases[] = {
        {{110, 60}, true},     {{100, 50}, true},      {{105.5f, 55.5f}, true},
        {{100, 60}, true},     {{110, 50}, true},      {{110.01f, 55}, false},
        {{99.99f, 55}, false}, {{105, 60.01f}, false}, {{105, 49.99f}, false},
    };
    for (const Case& c : cases) {
        for (int role = 1; role <= 3; ++role) {
            SCOPED_TRACE(testing::Message() << "probe " << role << " at (" << c.probe.x << ", " << c.probe.y << ")");
            fresh_state();
            set_slot(creatures(1), 100, 50, 2, 4);
            set_probe_as(role, c.probe);
            check_collisions();
            EXPECT_EQ(score, c.hit ? 1 : 0);
            EXPECT_EQ(fields(creatures(1)), (c.hit ? Fields{0, 0, 0, 0} : Fields{100, 50, 2, 4}));
        }
    }
}

// The bomb's box reaches 5 columns left of the picture, 3 right, 4 rows above
// and 1 below.
TEST_F(CollisionsTest, BombBox)
{
    struct Case {
        Probe probe;
        bool hit;
    };
    const Case cases[] = {
        {{95, 46}, true},       {{105, 59}, true},     {{100, 55}, true},      {{95, 59}, true},
        {{105.01f, 55}, false}, {{94.99f, 55}, false}, {{100, 45.99f}, false}, {{100, 59.01f}, false},
    };
    for (const Case& c : cases) {
        for (int role = 1; role <= 3; ++role) {
            SCOPED_TRACE(testing::Message() << "probe " << role << " at (" << c.probe.x << ", " << c.probe.y << ")");
            fresh_state();
            creature_count = 0;
            police_count = 1;
            set_slot(police(1), 250, 150, 1, 0);
            bomb_pos(1) = 100;
            bomb_pos(2) = 50;
            capture_image(100, 50, 102, 58, bomb_background);
            set_probe_as(role, c.probe);
            check_collisions();
            EXPECT_EQ(bomb_pos(1), c.hit ? 0 : 100);
            EXPECT_EQ(police_count, c.hit ? 0 : 1);
        }
    }
}

TEST_F(CollisionsTest, NoBombNoDetonation)
{
    creature_count = 0;
    police_count = 1;
    set_slot(police(1), 250, 150, 1, 0);
    bomb_pos(1) = 0;
    bomb_pos(2) = 50;
    set_probes({0, 55}, {5, 50}, {-5, 46});
    check_collisions();
    EXPECT_EQ(police_count, 1);
    EXPECT_EQ(police(1).x, 250);
}

TEST_F(CollisionsTest, SeveralCreaturesInOnePass)
{
    struct Case {
        const char* name;
        float mode;
        Fields second;
        Probe p1, p2, p3;
        float score;
    };
    const Case cases[] = {
        {"two boxes, two probes", MODE_NORMAL, {200, 100, 1, 0}, {105, 55}, nowhere, {205, 105}, 2},
        {"two boxes, two probes, fifty points",
         MODE_FIFTY_POINTS,
         {200, 100, 1, 0},
         {105, 55},
         nowhere,
         {205, 105},
         100},
        {"one probe in two overlapping boxes", MODE_NORMAL, {105, 55, 1, 0}, nowhere, {108, 58}, nowhere, 2},
        {"three probes in one box", MODE_NORMAL, {200, 100, 1, 0}, {101, 51}, {105, 55}, {109, 59}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_state();
        game_mode = c.mode;
        set_slot(creatures(1), 100, 50, 2, 0);
        set_slot(creatures(2), c.second.x, c.second.y, c.second.dir, c.second.steps);
        set_probes(c.p1, c.p2, c.p3);
        check_collisions();
        EXPECT_EQ(score, c.score);
        EXPECT_EQ(kills_since_police, c.score == 1 ? 1 : 2);
        EXPECT_EQ(creatures(1).x, 0);
        EXPECT_EQ(creatures(2).x == 0, c.score != 1);
        // The splat of the creature in slot 1.
        EXPECT_EQ(session.pixel(104, 53), 4);
    }
}

// A bomb brought by a kill is tested in the same pass, before it was drawn.
TEST_F(CollisionsTest, BombPlacedByAKillDetonatesInTheSamePass)
{
    game_mode = MODE_BOMB_EVERY_KILL;
    police_count = 1;
    set_slot(police(1), 250, 150, 1, 0);
    set_slot(creatures(1), 20, 20, 2, 0);
    // Noon's first spot, (155, 83), becomes the bomb's; probe 2 lies in its box.
    set_probes({25, 25}, {151, 80}, nowhere);
    reseed(43200);
    check_collisions();
    EXPECT_EQ(score, 1);
    EXPECT_EQ(bomb_pos(1), 0);
    EXPECT_EQ(bomb_pos(2), 83);
    EXPECT_EQ(police_count, 0);
    EXPECT_EQ(session.palette(4), (headless::Session::Rgb{42, 0, 0}));
}

// After the cheat word no ordinary creature is tested.
TEST_F(CollisionsTest, NoOrdinaryCreatureAfterTheCheatWord)
{
    creature_count = 0;
    set_slot(creatures(1), 100, 50, 2, 0);
    set_probes({105, 55}, {105, 55}, {105, 55});
    check_collisions();
    EXPECT_EQ(score, 0);
    EXPECT_EQ(creatures(1).x, 100);
}

// The game-over screen: the game thread is needed, since it waits for Enter.
class CollisionsGameOverTest : public testing::Test {
protected:
    // Sets up a field on the game thread, runs one collision pass there and
    // notes whether the pass came back.
    void run_pass(std::function<void()> set_up)
    {
        session.start([this, set_up] {
            set_extended_precision();
            set_screen_mode(MODE_GRAPHICS);
            reset_game_state();
            build_images();
            creature_count = 6;
            leg_length = 30;
            set_up();
            check_collisions();
            pass_returned = true;
        });
    }

    headless::Session session;
    bool pass_returned = false;
};

TEST_F(CollisionsGameOverTest, TouchingAPoliceCreatureEndsTheGame)
{
    run_pass([] {
        police_count = 2;
        set_slot(police(1), 200, 100, 1, 0);
        set_slot(police(2), 100, 50, 2, 0);
        // Probe 3 would detonate the bomb, but the tests stop at the police.
        bomb_pos(1) = 250;
        bomb_pos(2) = 150;
        set_probes(nowhere, {105, 55}, {250, 150});
    });
    session.run_until_key_wait();
    EXPECT_FALSE(pass_returned);
    EXPECT_EQ(session.screen_mode(), MODE_TEXT);
    EXPECT_EQ(bomb_pos(1), 250);
    EXPECT_EQ(police_count, 2);
}

// The sixth kill places a police creature at noon's first spot, (155, 83),
// where probe 3 lies: the game ends in the same pass, the kill counted.
TEST_F(CollisionsGameOverTest, PoliceCreaturePlacedUnderAProbeEndsTheGameAtOnce)
{
    run_pass([] {
        kills_since_police = 5;
        set_slot(creatures(1), 20, 20, 2, 0);
        set_probes({25, 25}, nowhere, {160, 88});
        reseed(43200);
    });
    session.run_until_key_wait();
    EXPECT_FALSE(pass_returned);
    EXPECT_EQ(session.screen_mode(), MODE_TEXT);
    EXPECT_EQ(score, 1);
    EXPECT_EQ(police_count, 1);
    EXPECT_EQ(fields(police(1)), (Fields{155, 83, 1, 0}));
}

// The 201st police creature has no slot: each of its three writes is reported,
// and then the collision test's own reading of slot 201, which counts as a
// hit once the player goes on.
TEST_F(CollisionsGameOverTest, The201stPoliceCreatureEndsTheGameThroughTheSubscriptCheck)
{
    run_pass([] {
        police_count = 200;
        for (int i = 1; i <= 200; ++i) {
            set_slot(police(i), 13 + i, 170, 1, 0);
        }
        kills_since_police = 5;
        set_slot(creatures(1), 20, 20, 2, 0);
        set_probes({25, 25}, nowhere, nowhere);
        reseed(43200);
    });
    session.run_until_key_wait();
    EXPECT_FALSE(pass_returned);
    EXPECT_EQ(session.screen_mode(), MODE_TEXT);
    EXPECT_EQ(police_count, 201);
    ASSERT_EQ(session.reports().size(), 4u);
    std::set<int> lines;
    for (const headless::Report& report : session.reports()) {
        EXPECT_EQ(report.number, 9);
        EXPECT_EQ(report.message, "Subscript out of range");
        lines.insert(report.step_line);
    }
    EXPECT_EQ(lines.size(), 4u) << "four different steps";
    // The writes went to slot 0.
    EXPECT_EQ(fields(police(0)), (Fields{155, 83, 1, 0}));
    EXPECT_EQ(score, 1);
}

TEST_F(CollisionsGameOverTest, AnsweringNoAtTheFirstReportEndsTheProgram)
{
    session.answer_reports(false);
    run_pass([] {
        police_count = 200;
        kills_since_police = 5;
        set_slot(creatures(1), 20, 20, 2, 0);
        set_probes({25, 25}, nowhere, nowhere);
    });
    session.run_until_key_wait();  // going on, the game would reach the game-over screen
    EXPECT_TRUE(session.ended());
    EXPECT_FALSE(pass_returned);
    EXPECT_EQ(session.reports().size(), 1u);
    EXPECT_TRUE(session.started_programs().empty());
}

}  // namespace
