// Collecting the bomb: the police leave, the bomb comes off, the colours flash
// and the standard palette returns.
#include <gtest/gtest.h>

#include <vector>

#include "creatures_support.h"
#include "platform/machine_view.h"

using namespace platform;
using creatures_support::Fields;
using creatures_support::fields;
using creatures_support::reseed;
using creatures_support::fill_screen_box;
using creatures_support::picture;
using creatures_support::screen_box;
using creatures_support::set_slot;

namespace {

// Fixture that adds a snapshot of the whole palette, so a test can compare the colours before and
// after the flash.
class BombTest : public creatures_support::FieldTest {
protected:
    // Reads entries 0 to 255 in order, so two snapshots compare entry by entry.
    std::vector<headless::Session::Rgb> whole_palette() const
    {
        std::vector<headless::Session::Rgb> entries;
        for (int entry = 0; entry < 256; ++entry) {
            entries.push_back(session.palette(entry));
        }
        return entries;
    }
};

TEST_F(BombTest, DetonationClearsThePoliceAndTakesTheBombOff)
{
    // A colour-5 field instead of black, so an erase is told apart from a box left alone: slot 2's
    // empty box at (0, 0) must still show 5 afterwards.
    fill_screen_box(0, 0, 320, 200, 5);
    // Row 60, columns 60 to 69, crosses the bomb's 3x9 box (columns 62 to 64, rows 55 to 63), so
    // the restore must bring back mixed pixels, not one colour.
    for (int x = 60; x < 70; ++x) {
        set_pixel(static_cast<float>(x), 60, 4);  // a splat's edge under the bomb
    }
    bomb_pos(1) = 62;
    bomb_pos(2) = 55;
    // The saved box matches the 3x9 screen box read just after, which is what taking the bomb off
    // puts back.
    capture_image(62, 55, 64, 63, bomb_background);
    const std::vector<std::uint8_t> under_bomb = screen_box(session, 62, 55, 3, 9);
    const std::vector<headless::Session::Rgb> default_palette = whole_palette();

    creature_count = 2;
    set_slot(creatures(1), 100, 100, 2, 3);
    set_slot(creatures(2), 0, 0, 0, 0);
    police_count = 5;
    for (int i = 1; i <= 5; ++i) {
        set_slot(police(i), 40 * i, 120, i % 4 + 1, 10 + i);
    }
    // Six slots are filled, but the count of five means only slots 1 to 5 are police in play.
    set_slot(police(6), 77, 77, 3, 9);  // not in play
    // The score and both kill counters are set to values that the detonation must leave as they
    // are.
    score = 57;
    kills_since_police = 3;
    kills_since_bomb = 17;
    draw_creatures_and_bomb();
    // The bomb is on screen before the detonation, so the later match with the saved background
    // shows it was taken off.
    ASSERT_EQ(screen_box(session, 62, 55, 3, 9), picture(bomb_image, 3, 9));

    detonate_bomb();

    EXPECT_EQ(police_count, 0);
    for (int i = 1; i <= 5; ++i) {
        // Each police creature's x becomes 0 while its y, direction and steps stay, and its box is
        // cleared to 0 rather than to the field's 5.
        EXPECT_EQ(fields(police(i)), (Fields{0, 120, i % 4 + 1, 10 + i})) << "police " << i;
        EXPECT_EQ(screen_box(session, 40 * i, 120, 11, 11), std::vector<std::uint8_t>(121, 0)) << "police " << i;
    }
    EXPECT_EQ(fields(police(6)), (Fields{77, 77, 3, 9}));
    EXPECT_EQ(bomb_pos(1), 0);
    EXPECT_EQ(bomb_pos(2), 55);
    EXPECT_EQ(screen_box(session, 62, 55, 3, 9), under_bomb);
    // The creature in slot 1 is also cleared to black on screen, though its fields are kept.
    EXPECT_EQ(screen_box(session, 100, 100, 11, 11), std::vector<std::uint8_t>(121, 0));
    EXPECT_EQ(screen_box(session, 0, 0, 11, 11), std::vector<std::uint8_t>(121, 5)) << "emptied slot";
    EXPECT_EQ(fields(creatures(1)), (Fields{100, 100, 2, 3}));
    EXPECT_EQ(score, 57);
    EXPECT_EQ(kills_since_police, 3);
    EXPECT_EQ(kills_since_bomb, 17);
    EXPECT_EQ(whole_palette(), default_palette);
    EXPECT_TRUE(session.reports().empty());
}

// With no police on the field the bomb still comes off and the flash runs; the
// next police creature goes into slot 1.
TEST_F(BombTest, DetonationWithoutPoliceAndTheNextSpawn)
{
    bomb_pos(1) = 200;
    bomb_pos(2) = 150;
    capture_image(200, 150, 202, 158, bomb_background);
    draw_creatures_and_bomb();
    detonate_bomb();
    EXPECT_EQ(bomb_pos(1), 0);
    // No fill here, so the box under the bomb comes back as black.
    EXPECT_EQ(screen_box(session, 200, 150, 3, 9), std::vector<std::uint8_t>(27, 0));
    EXPECT_EQ(session.palette(4), (headless::Session::Rgb{42, 0, 0}));
    EXPECT_EQ(session.palette(15), (headless::Session::Rgb{63, 63, 63}));

    // No bomb is drawn after it, though its row is still held.
    draw_creatures_and_bomb();
    EXPECT_EQ(screen_box(session, 200, 150, 3, 9), std::vector<std::uint8_t>(27, 0));

    // Five police and a fresh bomb are placed and detonated, so every slot is emptied before the
    // spawn.
    police_count = 5;
    for (int i = 1; i <= 5; ++i) {
        set_slot(police(i), 30 * i, 60, 1, 20);
    }
    bomb_pos(1) = 250;
    bomb_pos(2) = 20;
    capture_image(250, 20, 252, 28, bomb_background);
    detonate_bomb();
    kills_since_police = 5;
    set_slot(creatures(1), 200, 100, 2, 0);
    hit_index = 1;
    // With this seed the spawn lands at (155, 83); direction 1 and steps 20 are what slot 1 held.
    reseed(43200);
    run_over_creature();
    EXPECT_EQ(police_count, 1);
    EXPECT_EQ(fields(police(1)), (Fields{155, 83, 1, 20}));
    // Slot 2 is still empty from the detonation, so only one police creature was placed.
    EXPECT_EQ(police(2).x, 0);
}

// The flash seen pass by pass: each pass ends with the write of entry 189's
// blue, so a watch on the data port knows when one is complete.
TEST_F(BombTest, TheFlashRaisesEveryComponentOneStepAPass)
{
    // Collects the six watched entries each time a pass's writes are complete.
    struct Watch {
        const headless::Session* session;
        int data_writes = 0;
        std::vector<std::vector<headless::Session::Rgb>> after_pass;  // entries 0, 4, 15, 189, 190, 248
    } watch{&session, 0, {}};
    const auto on_write = [](int port, int, void* context) {
        auto& w = *static_cast<Watch*>(context);
        // 189 × 3 = 567 data writes make one pass; the increment comes first, so the 567th write
        // triggers, not the first.
        if (port == PORT_PALETTE_DATA && ++w.data_writes % (189 * 3) == 0) {
            w.after_pass.push_back({w.session->palette(0), w.session->palette(4), w.session->palette(15),
                                    w.session->palette(189), w.session->palette(190), w.session->palette(248)});
        }
    };
    const std::vector<headless::Session::Rgb> before = {session.palette(0),   session.palette(4),
                                                        session.palette(15),  session.palette(189),
                                                        session.palette(190), session.palette(248)};
    bomb_pos(1) = 100;
    bomb_pos(2) = 100;
    capture_image(100, 100, 102, 108, bomb_background);
    view::watch_port_writes(on_write, &watch);
    detonate_bomb();
    // Unhooked before the test returns, so the hook does not keep a pointer to the local watch.
    view::watch_port_writes(nullptr, nullptr);

    ASSERT_EQ(watch.after_pass.size(), 63u);
    using Rgb = headless::Session::Rgb;
    struct Case {
        int pass;
        std::size_t slot;  // index into the watched entries
        Rgb expected;
    };
    // Entry 4 starts at (42, 0, 0): pass 21 gives red 63, pass 22 wraps it to 0, pass 63 gives (42
    // + 63) mod 64 = 41; white 63 wraps to 0 at pass 1 and reaches 62 at pass 63.
    const Case cases[] = {
        {21, 1, {63, 21, 21}},                                            // entry 4, red (42, 0, 0)
        {22, 1, {0, 22, 22}},  {63, 1, {41, 63, 63}}, {1, 2, {0, 0, 0}},  // entry 15, white
        {63, 2, {62, 62, 62}},
    };
    for (const Case& c : cases) {
        // Passes are numbered from 1 but stored from index 0.
        const Rgb got = watch.after_pass[static_cast<std::size_t>(c.pass - 1)][c.slot];
        EXPECT_EQ(got, c.expected) << "pass " << c.pass << " watched entry " << c.slot;
    }
    for (std::size_t pass = 0; pass < 63; ++pass) {
        EXPECT_EQ(watch.after_pass[pass][0], before[0]) << "entry 0 after pass " << pass + 1;
        EXPECT_EQ(watch.after_pass[pass][4], before[4]) << "entry 190 after pass " << pass + 1;
        EXPECT_EQ(watch.after_pass[pass][5], before[5]) << "entry 248 after pass " << pass + 1;
    }
    // After n passes a component c holds (c + n) mod 64.
    EXPECT_EQ(watch.after_pass[9][3],
              (Rgb{(before[3].red + 10) % 64, (before[3].green + 10) % 64, (before[3].blue + 10) % 64}));
    // After 63 passes entry 4 holds (41, 63, 63), so the red seen here comes from a restore after
    // the flash, not from the passes.
    EXPECT_EQ(session.palette(4), (Rgb{42, 0, 0}));
}

}  // namespace
