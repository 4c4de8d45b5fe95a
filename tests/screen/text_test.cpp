// The screens, the text cursor and text output on both screens.
#include "machine_fixture.h"

#include <string>

#include "platform/machine/internal.h"

namespace {

using namespace platform::literals;
using platform::view::cell_attribute;
using platform::view::cell_char;
using platform::view::pixel;
using platform::view::text_cursor;
using screen_test::all_pixels;
using screen_test::GraphicsTest;
using screen_test::MachineTest;
using screen_test::take_error;

// The characters of text row `row` from `column` on, read back from the text screen.
std::string text_row(int row, int column, int length)
{
    // Row and column count from 1, as locate_cursor does. Each cell is read with cell_char in
    // turn.
    std::string text;
    for (int c = column; c < column + length; ++c) {
        text += static_cast<char>(cell_char(row, c));
    }
    return text;
}

// The characters of text row `row` on the 320x200 screen, recognised by their 8x8
// glyphs in colour 15 on 0; '?' for a cell that holds no glyph.
std::string graphics_row(int row, int column, int length)
{
    std::string text;
    for (int c = column; c < column + length; ++c) {
        char found = '?';
        // From the blank on, so that an empty cell reads as a blank rather than as glyph 0.
        for (int n = 0; n < 256 && found == '?'; ++n) {
            // Codes are tried from 32 upward and wrap past 255 to 0 through 31. A cell that is all
            // colour 0 therefore matches the blank first, before any other glyph with no set
            // pixels.
            const int code = (n + ' ') % 256;
            const std::uint8_t* glyph = platform::view::font8_glyph(static_cast<std::uint8_t>(code));
            bool same = true;
            for (int y = 0; y < 8 && same; ++y) {
                for (int x = 0; x < 8 && same; ++x) {
                    // Bit 7 of a glyph row is the leftmost pixel. Cell (row, column) starts at
                    // pixel (8 x (column - 1), 8 x (row - 1)), so row 2, column 3 begins at (16,
                    // 8).
                    const bool set = (glyph[y] & (0x80 >> x)) != 0;
                    same = pixel(8 * (c - 1) + x, 8 * (row - 1) + y) == (set ? 15 : 0);
                }
            }
            if (same) {
                found = static_cast<char>(code);
            }
        }
        // The first code whose glyph matches all 64 pixels is taken. Text in colours other than 15
        // on 0 never matches and reads as '?'.
        text += found;
    }
    return text;
}

// Row, column and the pending wrap are checked together, and `what` tags each failure so that
// cases run in a loop can be told apart.
void expect_cursor(int row, int column, bool wrap_pending, const std::string& what)
{
    const auto cursor = text_cursor();
    EXPECT_EQ(cursor.row, row) << what;
    EXPECT_EQ(cursor.column, column) << what;
    EXPECT_EQ(cursor.wrap_pending, wrap_pending) << what;
}

// The game's print statement: each item fitted and printed, then the line end.
void print_statement(std::initializer_list<std::string> items)
{
    // Each item is fitted before it is printed, so an item too long for the rest of the row starts
    // on the next one. The final empty print with the line end then moves to column 1 of the next
    // row.
    for (const auto& item : items) {
        platform::fit_print_item(item);
        platform::print_text(item, false);
    }
    platform::print_text("", true);
}

// ---------------------------------------------------------------------------
// Screen modes

TEST_F(MachineTest, PowerOnShowsTheBlankTextScreen)
{
    // ASSERT_EQ inside the loops stops at the first wrong cell instead of reporting up to 1000
    // failures.
    EXPECT_EQ(platform::view::screen_mode(), platform::MODE_TEXT);
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 40; ++column) {
            ASSERT_EQ(cell_char(row, column), ' ');
            ASSERT_EQ(cell_attribute(row, column), 7);
        }
    }
    expect_cursor(1, 1, false, "power-on");
}

TEST_F(MachineTest, SwitchToTheGraphicsScreenClearsAndResets)
{
    // Entry 4 is changed before the switch, so reading 170 afterward proves that the switch
    // brought the default palette back.
    platform::set_palette(4, 63);
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    EXPECT_EQ(platform::view::screen_mode(), platform::MODE_GRAPHICS);
    EXPECT_EQ(all_pixels(), std::vector<std::uint8_t>(320 * 200, 0));
    EXPECT_EQ(platform::view::palette_intensity(4).red, 170);  // the default palette again
    platform::print_text("A", false);                          // text 15 on 0, at row 1, column 1
    EXPECT_EQ(graphics_row(1, 1, 1), "A");
}

TEST_F(GraphicsTest, SwitchBackToTheTextScreen)
{
    // Colour 100 is accepted on the graphics screen. The switch back to text does not keep it:
    // later text prints in attribute 7.
    platform::set_text_color(100);
    platform::print_text("XYZ", false);
    platform::set_screen_mode(platform::MODE_TEXT);
    EXPECT_EQ(text_row(1, 1, 40), std::string(40, ' '));
    EXPECT_EQ(cell_attribute(1, 1), 7);
    expect_cursor(1, 1, false, "text screen");
    platform::print_text("Hei", false);  // colour 7 on 0
    EXPECT_EQ(text_row(1, 1, 4), "Hei ");
    EXPECT_EQ(cell_attribute(1, 2), 7);
}

TEST_F(GraphicsTest, TheModeInForceChangesNothing)
{
    // The pixel, palette entry, colour and cursor are all set before asking for the mode already
    // in force. Each check afterward shows that the call left that part alone.
    platform::set_pixel(100, 100, 9);
    platform::set_palette(9, 63);
    platform::set_text_color(3);
    platform::print_text("ab", false);
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    EXPECT_EQ(pixel(100, 100), 9);
    EXPECT_EQ(platform::view::palette_intensity(9).red, 255);
    EXPECT_EQ(platform::view::palette_intensity(9).blue, 0);
    expect_cursor(1, 3, false, "after the call for the mode in force");
    platform::print_text("c", false);
    EXPECT_EQ(pixel(16 + 2, 2), 3);  // still colour 3: 'c' has a pixel at (2, 2) of its cell
}

TEST_F(GraphicsTest, ModesWithoutAScreenAreIllegal)
{
    platform::set_pixel(5, 5, 9);
    // Every number listed raises error 5 and leaves the graphics screen, and the pixel drawn at
    // (5, 5), as they were.
    for (int mode : {3, 4, 5, 6, 14, 100, -1, 1, 2, 7, 12}) {
        platform::set_screen_mode(mode);
        EXPECT_EQ(take_error(), 5) << "mode " << mode;
        EXPECT_EQ(platform::view::screen_mode(), platform::MODE_GRAPHICS) << "mode " << mode;
    }
    EXPECT_EQ(pixel(5, 5), 9);
}

// ---------------------------------------------------------------------------
// Colours, cursor and clearing

TEST_F(MachineTest, TextScreenAttributes)
{
    // The attribute is (foreground & 15) + 16 x (background & 7), plus 128 when the foreground is
    // 16 or more. For example, 31 on 15 gives 15 + 112 + 128 = 255, and 3 on 9 gives 3 + 16.
    const struct {
        int foreground, background;
        std::uint8_t attribute;
    } cases[] = {
        {7, 0, 7}, {4, 0, 4}, {15, 1, 31}, {3, 9, 3 + 16}, {20, 0, 4 + 128}, {31, 15, 15 + 7 * 16 + 128},
    };
    for (const auto& c : cases) {
        platform::set_text_color(c.foreground, c.background);
        platform::locate_cursor(5, 5);
        platform::print_text("x", false);
        EXPECT_EQ(cell_attribute(5, 5), c.attribute) << c.foreground << " on " << c.background;
    }
}

TEST_F(MachineTest, ColoursOutOfRangeChangeNothing)
{
    // The final print checks the 2 on 1 set here. Each refused call, the one-argument form
    // included, leaves the colours untouched.
    platform::set_text_color(2, 1);
    for (auto [foreground, background] : {std::pair{32, 0}, {-1, 0}, {2, 16}, {2, -1}}) {
        platform::set_text_color(foreground, background);
        EXPECT_EQ(take_error(), 5) << foreground << " on " << background;
    }
    platform::set_text_color(32);
    EXPECT_EQ(take_error(), 5);
    platform::print_text("x", false);
    EXPECT_EQ(cell_attribute(1, 1), 2 + 16);

    // On the graphics screen the accepted range is wider: 255 on 255 passes, and only 256 raises
    // error 5.
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    platform::set_text_color(255, 255);
    EXPECT_EQ(take_error(), 0);
    platform::set_text_color(256);
    EXPECT_EQ(take_error(), 5);
}

TEST_F(MachineTest, LocateChecksRowAndColumn)
{
    platform::locate_cursor(25, 40);
    expect_cursor(25, 40, false, "row 25, column 40");
    // A refused locate leaves the cursor where the last accepted one put it, with no wrap pending.
    for (auto [row, column] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 41}}) {
        platform::locate_cursor(row, column);
        EXPECT_EQ(take_error(), 5) << row << ", " << column;
        expect_cursor(25, 40, false, "after a refused locate");
    }
}

TEST_F(MachineTest, ClearTheTextScreenInTheCurrentColours)
{
    // Row 25 is printed first so that the clear can be seen to blank it too, in attribute 4 + 16
    // from the colours set just before.
    platform::locate_cursor(25, 1);
    platform::print_text("bottom", false);
    platform::set_text_color(4, 1);
    platform::clear_screen();
    for (int row : {1, 24, 25}) {
        EXPECT_EQ(text_row(row, 1, 40), std::string(40, ' ')) << "row " << row;
        EXPECT_EQ(cell_attribute(row, 40), 4 + 16) << "row " << row;
    }
    expect_cursor(1, 1, false, "after clear_screen");
}

TEST_F(GraphicsTest, ClearTheGraphicsScreenInTheBackgroundColour)
{
    // The graphics clear fills every pixel with the background colour, 3, and not with 0.
    platform::set_text_color(15, 3);
    platform::set_pixel(1, 1, 9);
    platform::locate_cursor(10, 10);
    platform::clear_screen();
    EXPECT_EQ(all_pixels(), std::vector<std::uint8_t>(320 * 200, 3));
    expect_cursor(1, 1, false, "after clear_screen");
}

// ---------------------------------------------------------------------------
// Printing: wrap and line ends

TEST_F(MachineTest, PrintAtColumnForty)
{
    // Printing starts from column 39. A character reaching column 40 leaves the cursor on column
    // 40 with a wrap pending. Only a further character or a line end takes that wrap.
    const struct {
        const char* what;
        std::string text;
        bool line_end;
        std::string row_5;  // columns 39 and 40
        std::string row_6;  // columns 1 and 2
        int row, column;
        bool wrap_pending;
    } cases[] = {
        {"last character in column 40", "AB", false, "AB", "  ", 5, 40, true},
        {"last character in column 40, line end", "AB", true, "AB", "  ", 6, 1, false},
        {"more characters after column 40", "ABCD", false, "AB", "CD", 6, 3, false},
        {"one character short of the edge", "A", false, "A ", "  ", 5, 40, false},
        {"one character short, line end", "A", true, "A ", "  ", 6, 1, false},
    };
    for (const auto& c : cases) {
        platform::clear_screen();
        platform::locate_cursor(5, 39);
        platform::print_text(c.text, c.line_end);
        EXPECT_EQ(text_row(5, 39, 2), c.row_5) << c.what;
        EXPECT_EQ(text_row(6, 1, 2), c.row_6) << c.what;
        expect_cursor(c.row, c.column, c.wrap_pending, c.what);
    }
}

TEST_F(MachineTest, APendingWrapIsTakenDroppedOrKept)
{
    // Each case starts from a wrap pending at row 5, column 40, set up by printing one character
    // there.
    const auto with_wrap_pending = [] {
        platform::clear_screen();
        platform::locate_cursor(5, 40);
        platform::print_text("Z", false);
    };
    with_wrap_pending();
    platform::print_text("C", false);  // a new line first
    EXPECT_EQ(cell_char(6, 1), 'C');
    expect_cursor(6, 2, false, "next print");

    with_wrap_pending();
    platform::print_text("", true);  // drops the wrap; the line end moves on once
    expect_cursor(6, 1, false, "empty text with the line end");

    with_wrap_pending();
    // An empty print without a line end neither takes nor drops the wrap.
    platform::print_text("", false);
    expect_cursor(5, 40, true, "empty text alone");

    with_wrap_pending();
    platform::locate_cursor(2, 3);
    platform::print_text("L", false);
    EXPECT_EQ(cell_char(2, 3), 'L');
    expect_cursor(2, 4, false, "locate drops the wrap");
}

TEST_F(MachineTest, FitPrintItemStartsANewLineWhenTheItemWouldNotFit)
{
    // An item moves to the next row when the cursor column plus its length would pass column 40:
    // from column 35, six characters end on column 40 and stay, while seven move. Column 1, a
    // pending wrap and an empty item never move.
    const struct {
        const char* what;
        int column;
        std::string item;
        bool wrap_pending;
        int row_after, column_after;
    } cases[] = {
        {"fits exactly", 35, "123456", false, 5, 35},
        {"one too long", 35, "1234567", false, 6, 1},
        {"column 1: never", 1, std::string(50, 'x'), false, 5, 1},
        {"a wrap pending: never", 40, "1234567", true, 5, 40},
        {"empty item", 40, "", false, 5, 40},
    };
    for (const auto& c : cases) {
        platform::clear_screen();
        platform::locate_cursor(5, c.column);
        // Printing one character at column 40 sets up the pending wrap.
        if (c.wrap_pending) {
            platform::print_text("w", false);
        }
        platform::fit_print_item(c.item);
        expect_cursor(c.row_after, c.column_after, c.wrap_pending, c.what);
    }
}

TEST_F(MachineTest, ScrollPastRowTwentyFour)
{
    // Rows 1 to 24 form the print window, and row 25 stays outside it. The line end after "END" on
    // row 24 scrolls the window up by one row, so each row's text moves up and row 24 is blanked
    // in the colours 2 on 1.
    for (int row = 1; row <= 24; ++row) {
        platform::locate_cursor(row, 1);
        platform::print_text("row " + std::to_string(row), false);
    }
    platform::locate_cursor(25, 1);
    platform::print_text("status", false);
    platform::set_text_color(2, 1);
    platform::locate_cursor(24, 38);
    platform::print_text("END", true);  // "E", "N" in 38, 39; "D" in 40, then the line end
    EXPECT_EQ(text_row(1, 1, 6), "row 2 ");
    EXPECT_EQ(text_row(22, 1, 6), "row 23");
    EXPECT_EQ(text_row(23, 1, 6), "row 24");
    EXPECT_EQ(text_row(23, 38, 3), "END");
    EXPECT_EQ(text_row(24, 1, 40), std::string(40, ' '));
    EXPECT_EQ(cell_attribute(24, 1), 2 + 16);  // blanked in the current colours
    EXPECT_EQ(text_row(25, 1, 6), "status");   // below the print window
    expect_cursor(24, 1, false, "after the scroll");

    // From row 25 a new line also ends on row 24, the window scrolling once more.
    platform::locate_cursor(25, 10);
    platform::print_text("", true);
    // This second scroll moves the text once more, so the former row 24 now stands on row 22.
    EXPECT_EQ(text_row(22, 1, 6), "row 24");
    expect_cursor(24, 1, false, "new line from row 25");
}

TEST_F(GraphicsTest, ScrollOnTheGraphicsScreenMovesPixelRows)
{
    // Text rows are 8 pixels high: row 2 spans y 8 to 15, and row 25 spans y 192 to 199.
    platform::draw_line(0, 8, 319, 15, 5, platform::LineKind::filled_box);     // text row 2
    platform::draw_line(0, 192, 319, 199, 6, platform::LineKind::filled_box);  // text row 25
    platform::set_text_color(15, 4);
    platform::locate_cursor(24, 1);
    // The line end from row 24 moves pixel rows 8 to 191 up by 8 and fills row 24, y 184 to 191,
    // with the background colour 4.
    platform::print_text("", true);
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(pixel(100, y), 5) << "y " << y;        // row 2 moved to row 1
        EXPECT_EQ(pixel(100, 184 + y), 4) << "y " << y;  // row 24 in the background colour
        EXPECT_EQ(pixel(100, 192 + y), 6) << "y " << y;  // row 25 stays
    }
    // Pixel row 8 now holds what was text row 3, which was never drawn on and is still 0.
    EXPECT_EQ(pixel(100, 8), 0);
}

TEST_F(GraphicsTest, CharactersAreOpaqueEightByEightCells)
{
    // The box under the character shows that its cell is opaque: glyph pixels that are not set
    // become 0, while the pixels just outside the cell, at (24, 8) and (16, 16), keep the box's
    // colour 3.
    platform::draw_line(0, 0, 40, 40, 3, platform::LineKind::filled_box);
    platform::set_text_color(14);
    platform::locate_cursor(2, 3);
    platform::print_text("A", false);
    const std::uint8_t a[8] = {0x30, 0x78, 0xcc, 0xcc, 0xfc, 0xcc, 0xcc, 0x00};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(pixel(16 + x, 8 + y), (a[y] & (0x80 >> x)) != 0 ? 14 : 0) << "(" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(pixel(24, 8), 3);
    EXPECT_EQ(pixel(16, 16), 3);
}

TEST_F(MachineTest, BellPrintsNothing)
{
    // The bell byte fills no cell and does not move the cursor, so 'B' lands in column 2.
    platform::print_text("A\aB", false);
    EXPECT_EQ(text_row(1, 1, 3), "AB ");
    expect_cursor(1, 3, false, "after the bell");
}

TEST_F(MachineTest, CodePage437TextsKeepTheirBytes)
{
    // The _cp437 literal gives the letters' code page 437 bytes, and print_text stores those bytes
    // in the cells unchanged.
    platform::print_text("LÖYDÄ"_cp437, false);
    EXPECT_EQ(text_row(1, 1, 5), "L\x99YD\x8E");
}

// The score line above the playfield: text 15 on 0 from column 10 of row 1.
TEST_F(GraphicsTest, ScoreLine)
{
    const struct {
        float score;
        std::string line;
    } cases[] = {
        {0, "PISTEET: 0 "},
        {57, "PISTEET: 57 "},
        {9999999, "PISTEET: 9999999 "},
        {10000000, "PISTEET: 1E+07 "},
        {16777216, "PISTEET: 1.677722E+07 "},
    };
    for (const auto& c : cases) {
        platform::clear_screen();
        platform::locate_cursor(1, 10);
        // The label and the number with a trailing blank are printed as two items. number_to_text
        // supplies the leading blank, so 57 shows as "PISTEET: 57 ".
        print_statement({"PISTEET:", platform::number_to_text(c.score) + " "});
        EXPECT_EQ(graphics_row(1, 10, static_cast<int>(c.line.size())), c.line) << "score " << c.score;
        EXPECT_EQ(pixel(8 * 9 - 1, 0), 0) << "score " << c.score;  // column 9 untouched
        expect_cursor(2, 1, false, "after the score line");
    }
    // From 9,999,999 to 10,000,000 the shorter text leaves the old digit and blank.
    platform::clear_screen();
    platform::locate_cursor(1, 10);
    print_statement({"PISTEET:", platform::number_to_text(9999999) + " "});
    // Row 1 is only relocated, not cleared, so the shorter second line leaves the tail of the
    // first in view: the old '9' and the blank after it.
    platform::locate_cursor(1, 10);
    print_statement({"PISTEET:", platform::number_to_text(10000000) + " "});
    EXPECT_EQ(graphics_row(1, 10, 17), "PISTEET: 1E+07 9 ");
}

// ---------------------------------------------------------------------------
// The screen as line input saves and restores it

TEST_F(MachineTest, SavedScreenComesBackWithItsCursor)
{
    platform::print_text("NIMI:", false);
    // save_screen keeps the cells and the cursor at column 6 after "NIMI:". restore_screen puts
    // both back, undoing the later print and its line end.
    const auto saved = platform::machine::save_screen();
    platform::print_text("ABC", true);
    platform::machine::restore_screen(saved);
    EXPECT_EQ(text_row(1, 1, 8), "NIMI:   ");
    expect_cursor(1, 6, false, "restored");
}

// ---------------------------------------------------------------------------

TEST_F(MachineTest, TextOperationsDoNothingWhileAnErrorIsPending)
{
    platform::locate_cursor(3, 3);
    // While this error is pending, each text call that follows does nothing. The cursor stays at
    // 3, 3, the attribute stays 7 and the mode stays text. Once take_error clears the error,
    // printing works again.
    platform::raise_error(53);
    platform::print_text("x", true);
    platform::locate_cursor(10, 10);
    platform::set_text_color(4);
    platform::clear_screen();
    platform::fit_print_item(std::string(45, 'y'));
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    EXPECT_EQ(take_error(), 53);
    EXPECT_EQ(platform::view::screen_mode(), platform::MODE_TEXT);
    expect_cursor(3, 3, false, "after the pending error");
    platform::print_text("z", false);
    EXPECT_EQ(cell_char(3, 3), 'z');
    EXPECT_EQ(cell_attribute(3, 3), 7);
}

// ---------------------------------------------------------------------------
// The fonts of the VGA BIOS

TEST(Fonts, KnownGlyphs)
{
    // A few codes are checked row by row in both fonts. Each byte is one glyph row, with bit 7 as
    // its leftmost pixel.
    const struct {
        std::uint8_t code;
        std::uint8_t rows[8];
    } glyphs8[] = {
        {'A', {0x30, 0x78, 0xcc, 0xcc, 0xfc, 0xcc, 0xcc, 0x00}},
        {1, {0x7e, 0x81, 0xa5, 0x81, 0xbd, 0x99, 0x81, 0x7e}},
        {' ', {0, 0, 0, 0, 0, 0, 0, 0}},
        {0xDB, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
    };
    for (const auto& g : glyphs8) {
        const std::uint8_t* glyph = platform::view::font8_glyph(g.code);
        for (int y = 0; y < 8; ++y) {
            EXPECT_EQ(glyph[y], g.rows[y]) << "8x8 glyph " << int{g.code} << " row " << y;
        }
    }
    const struct {
        std::uint8_t code;
        std::uint8_t rows[16];
    } glyphs16[] = {
        {'A', {0, 0, 0x10, 0x38, 0x6c, 0xc6, 0xc6, 0xfe, 0xc6, 0xc6, 0xc6, 0xc6, 0, 0, 0, 0}},
        {1, {0, 0, 0x7e, 0x81, 0xa5, 0x81, 0x81, 0xbd, 0x99, 0x81, 0x81, 0x7e, 0, 0, 0, 0}},
        {0xDB, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
    };
    for (const auto& g : glyphs16) {
        const std::uint8_t* glyph = platform::view::font16_glyph(g.code);
        for (int y = 0; y < 16; ++y) {
            EXPECT_EQ(glyph[y], g.rows[y]) << "8x16 glyph " << int{g.code} << " row " << y;
        }
    }
}

}  // namespace
