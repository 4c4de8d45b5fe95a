// The menu with its title and the instructions before play.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/game_state.h"
#include "screens/screens.h"
#include "tests/screens/screens_support.h"

namespace {

using namespace screens_test;
using namespace platform::literals;
using headless::Key;

// What stands on the menu besides the title: text, row, column, colour.
struct MenuText {
    const char* text;
    int row;
    int column;
    int colour;
};
// Rows and columns are 1-based cells of 8 × 8 pixels. The same list drives the text checks and the
// allowed colour of every lit pixel.
const MenuText menu_texts[] = {
    {"PEX", 9, 15, 4},       {"1 ALOITA PELI", 15, 10, 4}, {"2 PARHAAT 10 PELAAJAA", 16, 10, 4},
    {"3 LOPETA", 17, 10, 4}, {"TEHNYT ", 1, 18, 4},        {"ZORKKELI 1998", 1, 25, 2},
};

bool in_title_band(int x, int y)
{
    // A box of 160 × 34 pixels. The title's colour-1 pixels must lie inside it.
    return x >= 48 && x <= 207 && y >= 28 && y <= 61;
}

// The colour a pixel may have: the title's band holds colour 1, each printed
// cell its text's colour (or 0 between the glyph's strokes); all else is 0.
int allowed_colour(int x, int y)
{
    // The band is checked first, so inside it only colour 1 is allowed.
    if (in_title_band(x, y)) {
        return 1;
    }
    for (const MenuText& t : menu_texts) {
        const int length = static_cast<int>(std::string(t.text).size());
        // Worked example: the pixel (150, 120) is in cell row 120/8 + 1 = 16 and column 150/8 + 1
        // = 19. That falls inside "2 PARHAAT 10 PELAAJAA" (columns 10 to 30), so its colour must
        // be 4.
        if (y / 8 + 1 == t.row && x / 8 + 1 >= t.column && x / 8 + 1 < t.column + length) {
            return t.colour;
        }
    }
    return 0;
}

// Reads each text back from the graphics screen. It then checks that every lit pixel of the 320 ×
// 200 screen has the colour allowed at its place, and counts the title's pixels.
void expect_menu(const headless::Session& session)
{
    ASSERT_EQ(session.screen_mode(), platform::MODE_GRAPHICS);
    for (const MenuText& t : menu_texts) {
        const int length = static_cast<int>(std::string(t.text).size());
        EXPECT_EQ(session.graphics_text(t.row, t.column, length), std::string(t.text)) << t.text;
    }
    int title_pixels = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int colour = session.pixel(x, y);
            if (colour != 0) {
                // Unlit pixels are skipped, so gaps inside glyphs and the band pass. Only a wrong
                // colour, or a colour where nothing belongs, fails.
                ASSERT_EQ(colour, allowed_colour(x, y)) << "at (" << x << ", " << y << ")";
            }
            if (colour == 1) {
                ++title_pixels;
            }
        }
    }
    // Letters, not a few stray dots.
    EXPECT_GT(title_pixels, 400);
}

void menu_on_its_screen()
{
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    show_menu();
}

class Menu : public ::testing::Test {
protected:
    // Option 2 reads the table, so it is copied first. Each test then starts with the menu drawn
    // and waiting for a key.
    Menu()
    {
        copy_shipped_table(session.program_folder());
        session.start(menu_on_its_screen);
        session.run_until_key_wait();
    }
    headless::Session session;
};

TEST_F(Menu, ShowsTheTitleTheChoicesAndTheCreditLine)
{
    expect_menu(session);
    // The title stands in its band, every column of it used by a letter stroke
    // at the band's left and right ends.
    bool left = false;
    // Each edge of the band needs only one colour-1 pixel somewhere along it. Together with
    // expect_menu's bounds, this fixes the title's extent.
    bool right = false;
    bool top = false;
    bool bottom = false;
    for (int y = 28; y <= 61; ++y) {
        left = left || session.pixel(48, y) == 1;
        right = right || session.pixel(205, y) == 1;
    }
    for (int x = 48; x <= 207; ++x) {
        top = top || session.pixel(x, 28) == 1;
        bottom = bottom || session.pixel(x, 61) == 1;
    }
    EXPECT_TRUE(left && right && top && bottom);
}

TEST_F(Menu, OtherKeysAreUsedUpAndChangeNothing)
{
    const std::vector<std::uint8_t> before = screen_pixels(session);
    // All keys are queued before a single run, so the menu must read and drop each one in turn.
    for (Key key : {Key::a, Key::enter, Key::escape, Key::up, Key::left, Key::digit_4, Key::digit_0, Key::space}) {
        session.tap(key);
    }
    session.type("Q!");
    session.run_until_key_wait();
    EXPECT_EQ(screen_pixels(session), before);
    EXPECT_EQ(session.screen_mode(), platform::MODE_GRAPHICS);
    // The 1 after them is still taken.
    session.tap(Key::digit_1);
    session.run_until_key_wait();
    EXPECT_EQ(session.screen_mode(), platform::MODE_TEXT);
}

TEST_F(Menu, TheTableIsShownWithScoreZeroAndTheMenuDrawnAgainAsBefore)
{
    const std::vector<std::uint8_t> first = screen_pixels(session);
    // A nonzero score is set so the test can see that showing the table resets it to 0.
    score = 77;
    session.tap(Key::digit_2);
    session.run_until_key_wait();
    // Every shipped score is above 0: the table, no prompt, dark grey text.
    EXPECT_EQ(score, 0);
    EXPECT_EQ(session.screen_mode(), platform::MODE_GRAPHICS);
    EXPECT_EQ(session.graphics_text(3, 10, 19), "10 PARASTA KAAHARIA");
    EXPECT_EQ(session.graphics_text(7, 1, 8), "ZORKKELI");
    session.tap(Key::enter);
    session.run_until_key_wait();
    // After the table, the menu is redrawn pixel for pixel as it first was.
    EXPECT_EQ(screen_pixels(session), first);
    expect_menu(session);
    EXPECT_EQ(read_file(session.program_folder() / "SCORES.DAT"), shipped_table());
}

// The fourteen lines, expected one per row from row 1, in grey (attribute 7).
const Text instructions[] = {
    "Tässä pelissä on tarkoitus"_cp437,
    "ajaa niin monen zukiksen"_cp437,
    "päältä kuin mahdollista."_cp437,
    "Ohjaa autoa nuolinäppäimillä,"_cp437,
    "painamalla eteenpäin, auto lähtee"_cp437,
    "liikkeelle, mutta et voi enää"_cp437,
    "pysäyttää sitä! Kun olet ajanut"_cp437,
    " 6 :N zukiksen päälle,"_cp437,
    "ilmestyy pelikentälle poliisizukis,"_cp437,
    "joita pitää varoa.Aina tasaisin väli-"_cp437,
    "ajoin ruudulle ilmestyy pommeja."_cp437,
    "Niitä keräämällä kaikki poliisizukik-"_cp437,
    "set räjähtävät.Joka zukiksesta"_cp437,
    "saat yhden pisteen! Onnea matkaan!!!"_cp437,
};

TEST(MenuInstructions, FourteenLinesUntilEnterThenAClearedScreenForPlay)
{
    headless::Session session;
    // Static, so the captureless lambda can reach it.
    static Text queued_after;
    session.start([] {
        menu_on_its_screen();
        // Back from the menu: what the next print looks like, and the key after Enter.
        platform::print_text("X", false);
        // Reads the key typed after Enter. It must still be waiting in the queue, not used up by
        // the instructions.
        queued_after = platform::read_key();
    });
    session.run_until_key_wait();
    session.tap(Key::digit_1);
    session.run_until_key_wait();
    ASSERT_EQ(session.screen_mode(), platform::MODE_TEXT);
    for (int row = 1; row <= 14; ++row) {
        EXPECT_EQ(session.text_row(row), padded(instructions[row - 1])) << "row " << row;
        EXPECT_EQ(session.cell_attribute(row, 1), 7) << "row " << row;
    }
    for (int row = 15; row <= 25; ++row) {
        EXPECT_EQ(session.text_row(row), padded("")) << "row " << row;
    }
    // None of these keys is Enter, so the instructions stay on screen.
    for (Key key : {Key::digit_1, Key::j, Key::escape, Key::space, Key::down}) {
        session.tap(key);
    }
    session.run_until_key_wait();
    EXPECT_EQ(session.screen_mode(), platform::MODE_TEXT);
    EXPECT_EQ(session.text_row(8), padded(instructions[7]));
    session.tap(Key::enter);
    session.tap(Key::a);  // typed after Enter: stays queued for play
    session.run_until_end();
    ASSERT_EQ(session.screen_mode(), platform::MODE_GRAPHICS);
    EXPECT_EQ(session.graphics_text(1, 1, 1), "X");
    int lit = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int colour = session.pixel(x, y);
            if (colour != 0) {
                // Only the first 8 × 8 cell, holding the printed X, may be lit, and only in colour
                // 15.
                ASSERT_TRUE(x < 8 && y < 8) << "at (" << x << ", " << y << ")";
                ASSERT_EQ(colour, 15);
                ++lit;
            }
        }
    }
    EXPECT_GT(lit, 0);
    EXPECT_EQ(queued_after, "a");
    // Palette entry 1 holds the default colour after the instructions.
    EXPECT_EQ(session.palette(1), (headless::Session::Rgb{0, 0, 42}));
}

TEST(MenuQuit, ThreeTakesTheQuitPath)
{
    headless::Session session;
    session.start(menu_on_its_screen);
    session.run_until_key_wait();
    session.tap(Key::digit_3);
    session.run_until_key_wait();
    EXPECT_EQ(session.screen_mode(), platform::MODE_TEXT);
    // Key 3 leads to a text screen that opens with "HUOM!". The test then taps j and Enter, and
    // the program ends with exit code 0.
    EXPECT_EQ(trimmed_row(session, 1), "HUOM!");
    session.tap(Key::j);
    session.run_until_key_wait();
    session.tap(Key::enter);
    session.run_until_end();
    EXPECT_EQ(session.exit_code(), 0);
}

}  // namespace
