// The picture that the display builds from the screen memory and the palette.
#include "machine_fixture.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/display.h"
#include "platform/machine/internal.h"
#include "platform/machine/screen.h"

namespace {

using platform::display::Frame;
using platform::display::frame_width;
using screen_test::GraphicsTest;
using screen_test::MachineTest;

struct Rgba {
    int red, green, blue, alpha;
    bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ")";
}

// A frame pixel as OpenGL reads it: the bytes in memory order.
Rgba at(const Frame& frame, int x, int y)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&frame.pixel[y * frame_width + x]);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

constexpr Rgba black{0, 0, 0, 255};
constexpr Rgba blue{0, 0, 170, 255};
constexpr Rgba red{170, 0, 0, 255};
constexpr Rgba light_grey{170, 170, 170, 255};
constexpr Rgba yellow{255, 255, 85, 255};
constexpr Rgba white{255, 255, 255, 255};

class FrameTest : public MachineTest {
protected:
    std::unique_ptr<Frame> frame = std::make_unique<Frame>();
    void build(bool blink_on = true) { platform::display::build_frame(*frame, blink_on); }
};

class GraphicsFrameTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        platform::set_screen_mode(platform::MODE_GRAPHICS);
    }
};

TEST_F(GraphicsFrameTest, EachPixelIsTwoByTwo)
{
    platform::set_pixel(0, 0, 4);
    platform::set_pixel(319, 199, 15);
    platform::set_pixel(10, 5, 182);  // (16, 0, 8): 65, 0, 32
    build();
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        EXPECT_EQ(at(*frame, x, y), red) << "(" << x << ", " << y << ")";
    }
    EXPECT_EQ(at(*frame, 2, 0), black);
    EXPECT_EQ(at(*frame, 0, 2), black);
    EXPECT_EQ(at(*frame, 638, 398), white);
    EXPECT_EQ(at(*frame, 639, 399), white);
    EXPECT_EQ(at(*frame, 21, 11), (Rgba{65, 0, 32, 255}));
}

TEST_F(GraphicsFrameTest, APaletteChangeShowsWithoutRedrawing)
{
    platform::set_pixel(100, 100, 1);
    build();
    EXPECT_EQ(at(*frame, 200, 200), blue);
    platform::write_port(platform::PORT_PALETTE_WRITE_INDEX, 1);
    for (int v : {63, 32, 1}) {
        platform::write_port(platform::PORT_PALETTE_DATA, v);
    }
    build();
    EXPECT_EQ(at(*frame, 200, 200), (Rgba{255, 130, 4, 255}));
}

TEST_F(FrameTest, TextCellsAreTheEightBySixteenGlyphDoubledInWidth)
{
    platform::set_text_color(14, 1);
    platform::locate_cursor(2, 3);
    platform::print_text("A", false);
    build();
    // 'A' of the 8x16 font: row 2 is 0x10, row 7 is 0xfe.
    const int left = 2 * 16;
    const int top = 16;
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(at(*frame, left + x, top + 2), x / 2 == 3 ? yellow : blue) << "row 2, x " << x;
        EXPECT_EQ(at(*frame, left + x, top + 7), x / 2 < 7 ? yellow : blue) << "row 7, x " << x;
        EXPECT_EQ(at(*frame, left + x, top + 15), blue) << "row 15, x " << x;
    }
    EXPECT_EQ(at(*frame, left - 1, top), black);  // the blank before it, attribute 7
}

TEST_F(FrameTest, BlinkingTextHidesInTheOffPhase)
{
    platform::set_text_color(16 + 4, 1);  // red blinking on blue
    platform::print_text("\xDB", false);  // the full block
    build(true);
    EXPECT_EQ(at(*frame, 5, 5), red);
    build(false);
    EXPECT_EQ(at(*frame, 5, 5), blue);
}

TEST_F(FrameTest, LineInputCursorUnderlinesTheCursorCell)
{
    platform::locate_cursor(1, 2);
    platform::machine::show_input_cursor(true);
    build(true);
    EXPECT_EQ(at(*frame, 16, 14), light_grey);
    EXPECT_EQ(at(*frame, 31, 15), light_grey);
    EXPECT_EQ(at(*frame, 16, 13), black);
    EXPECT_EQ(at(*frame, 0, 15), black);  // the cell before
    build(false);
    EXPECT_EQ(at(*frame, 16, 14), black);
    platform::machine::show_input_cursor(false);
    build(true);
    EXPECT_EQ(at(*frame, 16, 14), black);
}

// Where line input's cursor stands after a print: where the next character goes.
struct CursorCase {
    int row, column;  // where the text is printed
    const char* text;
    int cursor_row, cursor_column;
};

const CursorCase cursor_cases[] = {
    {3, 38, "ab", 3, 40},
    // The last character in column 40, a wrap pending: column 1 of the next row.
    {3, 38, "abc", 4, 1},
    // On the print window's bottom row the next character scrolls the window and
    // the typed line with it: the cursor shows below that line, on row 25.
    {24, 38, "abc", 25, 1},
    // Row 25 does not scroll; its next character goes to row 24.
    {25, 38, "abc", 24, 1},
};

// True when the frame's cell (row, column) shows `colour` on its two bottom frame
// rows, over its whole width, and, when `above` is given, `above` on the frame
// row over them.
bool underlined(const Frame& frame, int row, int column, Rgba colour, std::optional<Rgba> above = std::nullopt)
{
    const int left = 16 * (column - 1);
    const int top = 16 * (row - 1);
    for (int x = left; x < left + 16; ++x) {
        if (!(at(frame, x, top + 14) == colour && at(frame, x, top + 15) == colour)) {
            return false;
        }
        if (above && !(at(frame, x, top + 13) == *above)) {
            return false;
        }
    }
    return true;
}

TEST_F(FrameTest, LineInputCursorStandsAtTheInsertionPoint)
{
    for (const CursorCase& c : cursor_cases) {
        SCOPED_TRACE(c.text + (" at row " + std::to_string(c.row)));
        platform::clear_screen();
        platform::locate_cursor(c.row, c.column);
        platform::print_text(c.text, false);
        platform::machine::show_input_cursor(true);
        build(true);
        EXPECT_TRUE(underlined(*frame, c.cursor_row, c.cursor_column, light_grey, black));
        if (c.cursor_row != c.row) {
            // Not over the last character, which has no pixels on the cell's bottom rows.
            EXPECT_TRUE(underlined(*frame, c.row, 40, black));
        }
        platform::machine::show_input_cursor(false);
        build(true);
        EXPECT_TRUE(underlined(*frame, c.cursor_row, c.cursor_column, black));
    }
}

TEST_F(GraphicsFrameTest, LineInputCursorShowsOnTheGraphicsScreenWithoutTouchingItsMemory)
{
    constexpr Rgba dark_grey{85, 85, 85, 255};
    platform::set_text_color(8);  // the top-ten table's colour
    for (const CursorCase& c : cursor_cases) {
        SCOPED_TRACE(c.text + (" at row " + std::to_string(c.row)));
        platform::clear_screen();
        platform::locate_cursor(c.row, c.column);
        platform::print_text(c.text, false);
        const auto memory = screen_test::all_pixels();
        platform::machine::show_input_cursor(true);
        build(true);
        EXPECT_TRUE(underlined(*frame, c.cursor_row, c.cursor_column, dark_grey, black));
        if (c.cursor_row != c.row) {
            EXPECT_TRUE(underlined(*frame, c.row, 40, black));
        }
        build(false);  // the other phase of the blink
        EXPECT_TRUE(underlined(*frame, c.cursor_row, c.cursor_column, black));
        EXPECT_EQ(screen_test::all_pixels(), memory);
        platform::machine::show_input_cursor(false);
        build(true);
        EXPECT_TRUE(underlined(*frame, c.cursor_row, c.cursor_column, black));
    }
    // The cursor takes the text colour of the moment.
    platform::clear_screen();
    platform::machine::show_input_cursor(true);
    platform::set_text_color(4);
    build(true);
    EXPECT_TRUE(underlined(*frame, 1, 1, red, black));
    platform::set_text_color(14, 0);
    build(true);
    EXPECT_TRUE(underlined(*frame, 1, 1, yellow, black));
    platform::machine::show_input_cursor(false);
}

TEST_F(FrameTest, TextColoursAreTheFirstSixteenPaletteEntries)
{
    platform::set_palette(7, 63 << 8);  // the text screen's grey becomes green
    platform::print_text("\xDB", false);
    build();
    EXPECT_EQ(at(*frame, 8, 8), (Rgba{0, 255, 0, 255}));
}

// The display thread builds frames while the game draws and switches modes;
// ThreadSanitizer watches the exchange.
TEST_F(FrameTest, FramesBuildWhileTheGameDraws)
{
    std::atomic<bool> done{false};
    std::thread display([&] {
        auto own = std::make_unique<Frame>();
        bool blink = false;
        while (!done.load()) {
            platform::display::build_frame(*own, blink = !blink);
        }
    });
    for (int round = 0; round < 20; ++round) {
        platform::set_screen_mode(platform::MODE_GRAPHICS);
        platform::draw_circle(160, 100, 50, round);
        platform::flood_fill(160, 100, 3, round);
        platform::set_palette(3, round);
        platform::print_text("PISTEET: 57", true);
        platform::set_screen_mode(platform::MODE_TEXT);
        platform::print_text("GAME OVER", true);
    }
    done.store(true);
    display.join();
    build();
    EXPECT_EQ(at(*frame, 0, 0), black);
}

// A critical error may stop the game thread in the middle of a switch of screen
// mode, which it then holds for good. The display waits for no switch: a build
// meanwhile builds nothing and leaves the frame as it was.
TEST_F(FrameTest, ABuildDuringASwitchOfScreenModeWaitsForNothingAndBuildsNothing)
{
    constexpr std::uint32_t untouched = 0x12345678;
    for (auto& pixel : frame->pixel) {
        pixel = untouched;
    }
    std::unique_lock switching(platform::machine::screen.switching);
    std::atomic<bool> returned{false};
    bool built = true;
    std::thread display([&] {
        built = platform::display::build_frame(*frame, true);
        returned.store(true);
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!returned.load() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool in_time = returned.load();
    switching.unlock();  // a build that waits for it goes on now
    display.join();
    ASSERT_TRUE(in_time) << "the build waited 10 s for the switch of screen mode";
    EXPECT_FALSE(built);
    int changed = 0;
    for (const std::uint32_t pixel : frame->pixel) {
        changed += pixel != untouched;
    }
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(platform::display::build_frame(*frame, true));
    EXPECT_EQ(at(*frame, 0, 0), black);
}

}  // namespace
