// The game over: the palette fade, the story in its changing colours, the table
// and the restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gameplay/game_state.h"
#include "platform/machine_view.h"
#include "screens/screens.h"
#include "tests/screens/screens_support.h"

namespace {

using namespace screens_test;
using namespace platform::literals;
using headless::Key;
using Rgb = headless::Session::Rgb;

// Programs one palette entry through the ports, in the order the code under test relies on: the
// index first, then red, green and blue on the data port. The session's palette then shows the new
// colour.
void set_entry(int entry, int red, int green, int blue)
{
    platform::write_port(platform::PORT_PALETTE_WRITE_INDEX, entry);
    platform::write_port(platform::PORT_PALETTE_DATA, red);
    platform::write_port(platform::PORT_PALETTE_DATA, green);
    platform::write_port(platform::PORT_PALETTE_DATA, blue);
}

// The fade, one pass at a time, on a palette with chosen entries.
class Fade : public ::testing::Test {
protected:
    // Each entry here plays a part: 1 and 189 are traced pass by pass, 0 is checked for black, and
    // 190 and 255 lie outside 1 to 189 and must come through unchanged. The session member is
    // built before this body runs, so these writes reach it.
    Fade()
    {
        platform::set_screen_mode(platform::MODE_GRAPHICS);
        set_entry(0, 30, 31, 32);
        set_entry(1, 63, 0, 42);
        set_entry(189, 21, 1, 2);
        set_entry(190, 10, 20, 30);
        set_entry(255, 63, 63, 63);
    }
    headless::Session session;
};

// The fade watched pass by pass: a pass's last write to the data port is entry
// 189's blue, so every 189 x 3 data writes one pass is complete.
TEST_F(Fade, EachPassDarkensEntriesOneTo189ByOneStep)
{
    // The lambda below captures nothing, so it gets the session, the write count and the snapshots
    // through this struct, passed as the context pointer.
    struct Watch {
        const headless::Session* session;
        int data_writes;
        std::vector<std::vector<Rgb>> after_pass;  // entries 0 to 255
    } watch{&session, 0, {}};
    const auto on_write = [](int port, int, void* context) {
        auto& w = *static_cast<Watch*>(context);
        // Only data-port writes are counted; index writes are not. Each time the count reaches a
        // multiple of 567 (189 × 3), the callback copies all 256 entries as the state after one
        // more pass.
        if (port == platform::PORT_PALETTE_DATA && ++w.data_writes % (189 * 3) == 0) {
            std::vector<Rgb> entries;
            for (int entry = 0; entry < 256; ++entry) {
                entries.push_back(w.session->palette(entry));
            }
            w.after_pass.push_back(entries);
        }
    };
    // Taken before the fade, so that entries 190 and 255 can later be compared with their own
    // starting colours.
    const Rgb untouched_190 = session.palette(190);
    const Rgb untouched_255 = session.palette(255);
    // The hook is on only while fade_palette_out runs. It is cleared at once so that no later port
    // write calls back into watch, a local variable.
    platform::view::watch_port_writes(on_write, &watch);
    fade_palette_out();
    platform::view::watch_port_writes(nullptr, nullptr);
    // One snapshot for each of the 63 passes. If the fade wrote a different number of data values,
    // this count would be wrong.
    ASSERT_EQ(watch.after_pass.size(), 63u);

    // Component values after each pass: 63 falls by one; 0 alternates 1, 0;
    // 42 reaches 0 after 42 passes and ends at 1.
    const struct {
        int passes;
        Rgb entry_1;
        Rgb entry_189;
    } expected[] = {
        {1, {62, 1, 41}, {20, 0, 1}}, {2, {61, 0, 40}, {19, 1, 0}}, {3, {60, 1, 39}, {18, 0, 1}},
        {21, {42, 1, 21}, {0, 0, 1}}, {42, {21, 0, 0}, {1, 1, 0}},  {63, {0, 1, 1}, {0, 0, 1}},
    };
    for (const auto& step : expected) {
        // after_pass is zero-based, so the snapshot of pass n is at index n - 1.
        const std::vector<Rgb>& entries = watch.after_pass[static_cast<std::size_t>(step.passes - 1)];
        EXPECT_EQ(entries[1], step.entry_1) << "after pass " << step.passes;
        EXPECT_EQ(entries[189], step.entry_189) << "after pass " << step.passes;
    }
    for (std::size_t pass = 1; pass <= 63; ++pass) {
        const std::vector<Rgb>& entries = watch.after_pass[pass - 1];
        // Entry 0 is set black at the end of every pass, after the entries' writes.
        if (pass > 1) {
            // The snapshot of pass n is taken at the last entry write of pass n. That is after
            // pass n - 1 set entry 0 black, but before pass n does. Pass 1's snapshot still shows
            // 30, 31, 32, so it is skipped.
            EXPECT_EQ(entries[0], (Rgb{0, 0, 0})) << "entry 0 after pass " << pass - 1;
        }
        EXPECT_EQ(entries[190], untouched_190) << "after pass " << pass;
        EXPECT_EQ(entries[255], untouched_255) << "after pass " << pass;
        for (int entry = 1; entry <= 189; ++entry) {
            const Rgb rgb = entries[static_cast<std::size_t>(entry)];
            // No component in 1 to 189 is still at 63 after any pass. So entry 1's red must fall
            // in the first pass, and no value that is toggling near 0 ever climbs back up.
            EXPECT_LE(std::max({rgb.red, rgb.green, rgb.blue}), 62) << "entry " << entry << " pass " << pass;
        }
    }
    // Every entry of 1 to 189 is black or one step from it after 63 passes.
    for (int entry = 1; entry <= 189; ++entry) {
        // Index 62 is the snapshot after the 63rd and last pass.
        const Rgb rgb = watch.after_pass[62][static_cast<std::size_t>(entry)];
        EXPECT_LE(rgb.red, 1) << entry;
        EXPECT_LE(rgb.green, 1) << entry;
        EXPECT_LE(rgb.blue, 1) << entry;
    }
}

// The defaults are whatever set_palette() with no arguments loads. Entry 200 lies outside the
// faded range 1 to 189, yet it must also end at its default. So the fade finishes by loading the
// whole default palette, not only by undoing its own steps.
TEST_F(Fade, TheWholeFadeEndsWithTheDefaultPalette)
{
    std::vector<Rgb> defaults;
    platform::set_palette();
    for (int entry = 0; entry < 256; ++entry) {
        defaults.push_back(session.palette(entry));
    }
    set_entry(1, 63, 0, 42);
    set_entry(200, 1, 2, 3);
    fade_palette_out();
    for (int entry = 0; entry < 256; ++entry) {
        EXPECT_EQ(session.palette(entry), defaults[static_cast<std::size_t>(entry)]) << entry;
    }
    EXPECT_TRUE(session.reports().empty());
}

// Sets the graphics mode that play leaves, so the game over starts from the same screen and
// switches to text mode itself.
void game_over_from_play()
{
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    show_game_over();
}

// The five story lines in code page 437 bytes. They are compared as whole padded rows 12 to 16.
const Text story[] = {
    "Ajoit poliisizukiksen päälle!"_cp437,
    "Poliisizukis suuttui ja istahti autosi"_cp437,
    "päälle!Zukis painoi ainakin tonnin ja "_cp437,
    "autosi muistuttaa nyt rypistynyttä "_cp437,
    "sardiinirasiaa!"_cp437,
};

// Gives the session a shipped table to read and an executable for the restart to start. score is
// shared game state, so it is reset here. A score of 0 is below every shipped entry, so no name is
// asked for.
class GameOver : public ::testing::Test {
protected:
    GameOver()
    {
        copy_shipped_table(session.program_folder());
        create_own_executable(session.program_folder());
        score = 0;
    }
    headless::Session session;
};

// The colours of "GAME OVER" (row 10) and of the story (rows 12 to 16) in the
// passes of the loop, one pass for each key other than Enter.
TEST_F(GameOver, TheStoryChangesColourEveryPassAndGameOverFollowsIt)
{
    // The story colour rises by one each pass and wraps from 14 back to 1. "GAME OVER" takes the
    // story colour of the previous pass, and 7 on the first pass. For example, pass 16 gives story
    // 1 and game over 14, and pass 30 gives 1 and 14 again.
    const struct {
        int pass;
        int game_over;
        int story;
    } expected[] = {{1, 7, 0}, {2, 0, 1}, {3, 1, 2}, {4, 2, 3}, {15, 13, 14}, {16, 14, 1}, {17, 1, 2}, {30, 14, 1}};
    session.start(game_over_from_play);
    session.run_until_key_wait();
    int pass = 1;
    for (const auto& step : expected) {
        while (pass < step.pass) {
            // Any key other than Enter runs exactly one more pass of the loop.
            session.tap(Key::a);
            session.run_until_key_wait();
            ++pass;
        }
        SCOPED_TRACE(pass);
        ASSERT_EQ(session.screen_mode(), platform::MODE_TEXT);
        EXPECT_EQ(session.text_row(10), padded("              GAME OVER"));
        for (int column = 15; column <= 23; ++column) {
            EXPECT_EQ(session.cell_attribute(10, column), step.game_over) << column;
        }
        EXPECT_EQ(trimmed_row(session, 11), "");
        for (int line = 0; line < 5; ++line) {
            const int row = 12 + line;
            EXPECT_EQ(session.text_row(row), padded(story[line])) << row;
            for (int column = 1; column <= static_cast<int>(story[line].size()); ++column) {
                ASSERT_EQ(session.cell_attribute(row, column), step.story) << row << ", " << column;
            }
        }
    }
    // Enter leaves the loop and shows the table, whose title is on row 3.
    session.tap(Key::enter);
    session.run_until_key_wait();
    EXPECT_EQ(trimmed_row(session, 3), "         10 PARASTA KAAHARIA");
}

TEST_F(GameOver, AnEnterAlreadyWaitingShowsOnePassThenTheTableThenRestarts)
{
    // The Enter is queued before the program starts, so the first key read takes it: one pass,
    // then straight to the table.
    session.tap(Key::enter);
    session.start(game_over_from_play);
    session.run_until_key_wait();
    // Every stored score is above 0: the table without a prompt.
    EXPECT_EQ(trimmed_row(session, 3), "         10 PARASTA KAAHARIA");
    EXPECT_EQ(trimmed_row(session, 1), "");
    // Attribute 8 is the dark grey that the table uses when no name is asked for.
    EXPECT_EQ(session.cell_attribute(3, 10), 8);
    EXPECT_TRUE(session.started_programs().empty());
    session.tap(Key::enter);
    session.run_until_end();
    EXPECT_EQ(session.started_programs(), std::vector<std::string>{test_support::own_executable});
    EXPECT_EQ(session.exit_code(), 0);
    EXPECT_TRUE(session.reports().empty());
    // A score of 0 takes no entry, so the file stays exactly as shipped.
    EXPECT_EQ(read_file(session.program_folder() / "SCORES.DAT"), shipped_table());
}

TEST_F(GameOver, AScoreThatTakesAnEntryAsksForTheNameBeforeTheRestart)
{
    // 1000 is above the best shipped score, so the name prompt appears.
    score = 1000;
    session.start(game_over_from_play);
    session.run_until_key_wait();
    session.tap(Key::enter);
    session.run_until_key_wait();
    EXPECT_EQ(trimmed_row(session, 2), "NIMESI:");
    session.type("Voittaja");
    session.tap(Key::enter);
    session.run_until_key_wait();
    // The first 18 bytes: "Voittaja" plus CR LF is 10 bytes, and " 1000 " plus CR LF is 8 more.
    // The new entry is written first.
    EXPECT_EQ(read_file(session.program_folder() / "SCORES.DAT").substr(0, 18), "Voittaja\r\n 1000 \r\n");
    session.tap(Key::enter);
    session.run_until_end();
    EXPECT_EQ(session.started_programs(), std::vector<std::string>{test_support::own_executable});
}

TEST_F(GameOver, AFailedRestartIsReportedAndReturnsWithTheTableShowing)
{
    // With the executable gone, the restart cannot start a program.
    fs::remove(session.program_folder() / test_support::own_executable);
    bool returned = false;
    // Records whether game_over_from_play returns, rather than the session ending inside it.
    session.start([&returned] {
        game_over_from_play();
        returned = true;
    });
    session.tap(Key::enter);
    session.run_until_key_wait();
    session.tap(Key::enter);
    session.run_until_end();
    // Exactly one report, and its number is 53.
    EXPECT_EQ(report_numbers(session), std::vector<int>{53});
    EXPECT_TRUE(returned);
    EXPECT_EQ(session.screen_mode(), platform::MODE_TEXT);
    EXPECT_EQ(trimmed_row(session, 3), "         10 PARASTA KAAHARIA");
}

}  // namespace
