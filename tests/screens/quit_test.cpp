// The quit path: the disclaimer until J, the credits until Enter, the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/screens.h"
#include "tests/screens/screens_support.h"

namespace {

using namespace screens_test;
using namespace platform::literals;
using headless::Key;

// Sets graphics mode first, as the menu would leave it, so the text-mode check in
// expect_disclaimer shows that the disclaimer switches the screen itself.
void quit_from_menu()
{
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    show_disclaimer_and_quit();
}

// Row k of the disclaimer screen holds entry k-1, so these ten lines fill rows 1 to 10 in order.
const Text disclaimer[] = {
    "HUOM!"_cp437,
    "TÄMÄN PELIN HAHMOT OVAT"_cp437,
    "TÄYSIN KEKSITTYJÄ.JOS JOKU SAMANNIMINEN"_cp437,
    "TAI SAMANLAINEN HENKILÖ ON OLEMASSA,ON"_cp437,
    "SE SILKKA SATTUMA. "_cp437,
    "ESIM. UTTRO VIRNALA (ZUKIS) ON TÄYSIN "_cp437,
    "KEKSITTY HENKILÖ. TÄMÄ PELI ON FREEWAREA"_cp437,
    "ELI SITÄ SAA LEVITTÄÄ VAPAASTI,"_cp437,
    "KUNHAN KOODIA EI MUUTETA."_cp437,
    "(PAINA J)"_cp437,
};

void expect_disclaimer(const headless::Session& session)
{
    // ASSERT stops this check at once on the wrong mode, since text rows read from a graphics
    // screen would only add noise.
    ASSERT_EQ(session.screen_mode(), platform::MODE_TEXT);
    for (int row = 1; row <= 10; ++row) {
        EXPECT_EQ(session.text_row(row), padded(disclaimer[row - 1])) << "row " << row;
    }
    for (int row = 11; row <= 25; ++row) {
        EXPECT_EQ(session.text_row(row), padded("")) << "row " << row;
    }
    // Row 7 is exactly 40 characters long, so column 40 holds its last letter 'A', which confirms
    // the line is not cut and keeps attribute 7.
    EXPECT_EQ(session.cell_attribute(7, 40), 7);
    EXPECT_EQ(session.cell_char(7, 40), 'A');
}

void expect_credits(const headless::Session& session)
{
    // trimmed_row drops trailing blanks, so only the visible credit text is compared.
    EXPECT_EQ(trimmed_row(session, 1), "Vorpex");
    EXPECT_EQ(trimmed_row(session, 2), "");
    EXPECT_EQ(trimmed_row(session, 3), "Tehnyt ZORKKELI 1998");
    for (int row = 4; row <= 25; ++row) {
        EXPECT_EQ(trimmed_row(session, row), "") << "row " << row;
    }
}

TEST(QuitPath, TheDisclaimerWaitsForJAndTheCreditsForEnter)
{
    const struct {
        const char* label;
        bool shift;
        bool caps_lock;
    } ways_to_type_j[] = {{"j", false, false}, {"J with Shift", true, false}, {"J with Caps Lock", false, true}};
    // Each way of typing J gets a fresh session, so a Caps Lock or Shift state cannot carry over
    // into the next case.
    for (const auto& way : ways_to_type_j) {
        SCOPED_TRACE(way.label);
        headless::Session session;
        session.start(quit_from_menu);
        session.run_until_key_wait();
        expect_disclaimer(session);
        // Enter and other keys change nothing here.
        for (Key key : {Key::enter, Key::k, Key::digit_1, Key::escape, Key::up, Key::space}) {
            session.tap(key);
        }
        session.run_until_key_wait();
        expect_disclaimer(session);
        // Caps Lock is tapped before J, and Shift is held only for J's tap, so both give an
        // uppercase J.
        if (way.caps_lock) {
            session.tap(Key::caps_lock);
        }
        if (way.shift) {
            session.press(Key::left_shift);
        }
        session.tap(Key::j);
        if (way.shift) {
            session.release(Key::left_shift);
        }
        session.run_until_key_wait();
        expect_credits(session);
        // A second J and letters are dropped by the wait for Enter.
        session.tap(Key::j);
        session.type("Jq");
        session.run_until_key_wait();
        expect_credits(session);
        // Before Enter the program must still be running, which shows the credits were waiting and
        // had not ended early.
        EXPECT_FALSE(session.ended());
        session.tap(Key::enter);
        session.run_until_key_wait();  // the credits would wait again
        EXPECT_TRUE(session.ended());
        // The quit path ends with code 0, raises no reports and starts no other program.
        EXPECT_EQ(session.exit_code(), 0);
        EXPECT_TRUE(session.reports().empty());
        EXPECT_TRUE(session.started_programs().empty());
    }
}

}  // namespace
