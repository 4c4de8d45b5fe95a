// Drawing on the 320x200 screen: lines, boxes, circles, flood fill, pixels, and the
// capture and replay of image buffers.
#include "machine_fixture.h"

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include "platform/image_buffer.h"

namespace {

using platform::view::pixel;
using screen_test::all_pixels;
using screen_test::GraphicsTest;
using screen_test::MachineTest;
using screen_test::Points;
using screen_test::pixels_of_colour;
using screen_test::take_error;

// The four mirror images of each offset around a centre.
Points mirrored(int cx, int cy, std::initializer_list<std::pair<int, int>> offsets)
{
    Points points;
    for (auto [dx, dy] : offsets) {
        points.insert({cx + dx, cy + dy});
        points.insert({cx - dx, cy + dy});
        points.insert({cx + dx, cy - dy});
        points.insert({cx - dx, cy - dy});
    }
    return points;
}

// ---------------------------------------------------------------------------
// Circles

TEST_F(GraphicsTest, CircleOutlinesOfTheGameImages)
{
    const struct {
        double radius;
        Points outline;
    } cases[] = {
        {1, mirrored(100, 100, {{1, 0}, {0, 1}})},
        {2, mirrored(100, 100, {{2, 0}, {1, 1}, {0, 2}})},
        // The stepwise rotation's last sine falls just short of 1: two rows up, not three.
        {3, mirrored(100, 100, {{3, 0}, {2, 1}, {1, 2}, {0, 2}})},
        {5, mirrored(100, 100, {{5, 0}, {5, 1}, {4, 2}, {3, 3}, {2, 4}, {1, 4}, {0, 4}})},
    };
    for (const auto& c : cases) {
        platform::clear_screen();
        platform::draw_circle(100, 100, c.radius, 2);
        EXPECT_EQ(pixels_of_colour(2), c.outline) << "radius " << c.radius;
        EXPECT_EQ(pixel(100, 100), 0) << "radius " << c.radius;
    }
}

// The pixels of `points` that lie on the screen.
Points on_the_screen(const Points& points)
{
    Points shown;
    for (auto [x, y] : points) {
        if (x >= 0 && x < 320 && y >= 0 && y < 200) {
            shown.insert({x, y});
        }
    }
    return shown;
}

TEST_F(GraphicsTest, CircleCentreRoundsHalvesAwayFromZero)
{
    platform::draw_circle(100.5, 50.5, 1, 3);
    EXPECT_EQ(pixels_of_colour(3), mirrored(101, 51, {{1, 0}, {0, 1}}));

    // Negative halves go down: -0.5 gives -1 (not 0, as half up or ties to even
    // would give), -1.5 gives -2 (half up: -1), -2.5 gives -3 (ties to even: -2).
    const struct {
        double x, y;
        int cx, cy;
    } centres[] = {
        {-0.5, 50, -1, 50}, {10.5, -0.5, 11, -1}, {-1.5, 20.5, -2, 21}, {-2.5, -2.5, -3, -3}, {318.5, -1.5, 319, -2},
    };
    for (const auto& c : centres) {
        platform::clear_screen();
        platform::draw_circle(c.x, c.y, 5, 4);
        const Points outline = mirrored(c.cx, c.cy, {{5, 0}, {5, 1}, {4, 2}, {3, 3}, {2, 4}, {1, 4}, {0, 4}});
        EXPECT_EQ(pixels_of_colour(4), on_the_screen(outline)) << "centre (" << c.x << ", " << c.y << ")";
    }
}

TEST_F(GraphicsTest, CircleSkipsPixelsOffTheScreen)
{
    platform::draw_circle(0, 0, 5, 4);
    EXPECT_EQ(pixels_of_colour(4), (Points{{5, 0}, {5, 1}, {4, 2}, {3, 3}, {2, 4}, {1, 4}, {0, 4}}));
    platform::draw_circle(-10, 100, 5, 5);  // wholly off the screen
    EXPECT_TRUE(pixels_of_colour(5).empty());
}

TEST_F(GraphicsTest, CircleLeavesTheGraphicsCursorAtItsCentreUnrounded)
{
    platform::draw_circle(100.5, 50.25, 3, 3);
    platform::draw_line_to(100.5, 60, 7);  // from (100, 50), ties to even
    for (int y = 50; y <= 60; ++y) {
        EXPECT_EQ(pixel(100, y), 7) << "y " << y;
    }
}

// ---------------------------------------------------------------------------
// Lines and boxes

TEST_F(GraphicsTest, LinesStepAlongTheLongerAxis)
{
    // clang-format off
    const struct {
        float x1, y1, x2, y2;
        Points expected;
    } cases[] = {
        {10, 10, 14, 10, {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}}},
        {10, 10, 13, 12, {{10, 10}, {11, 11}, {12, 11}, {13, 12}}},
        // The running y meets halves: they round away from zero.
        {10, 10, 14, 12, {{10, 10}, {11, 11}, {12, 11}, {13, 12}, {14, 12}}},
        {14, 12, 10, 10, {{14, 12}, {13, 12}, {12, 11}, {11, 11}, {10, 10}}},
        {10, 10, 12, 15, {{10, 10}, {10, 11}, {11, 12}, {11, 13}, {12, 14}, {12, 15}}},
        {10, 10, 13, 13, {{10, 10}, {11, 11}, {12, 12}, {13, 13}}},
        {5, 5, 5, 5, {{5, 5}}},
        // The ends round ties to even: 10.5 gives 10, 12.5 gives 12.
        {10.5f, 10, 12.5f, 10, {{10, 10}, {11, 10}, {12, 10}}},
        // Clipped to the screen, nothing wraps into the next row.
        {-5, 100, 2, 100, {{0, 100}, {1, 100}, {2, 100}}},
        {317, 3, 325, 3, {{317, 3}, {318, 3}, {319, 3}}},
        {0, 198, 0, 205, {{0, 198}, {0, 199}}},
        // The running value is a single: 7/12 as a single lies just below 7/12,
        // so six steps reach 3.4999998, not 3.5, and x = 6 takes y = 3 (stepped
        // in double it would reach 3.5000000000000004 and take y = 4).
        {0, 0, 12, 7, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3},
                       {7, 4}, {8, 5}, {9, 5}, {10, 6}, {11, 6}, {12, 7}}},
        {12, 7, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3},
                       {7, 4}, {8, 5}, {9, 5}, {10, 6}, {11, 6}, {12, 7}}},
        {0, 0, 7, 12, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}, {3, 5}, {3, 6},
                       {4, 7}, {5, 8}, {5, 9}, {6, 10}, {6, 11}, {7, 12}}},
        // The step itself is a single too: 11/14 as a single lies below 11/14, and
        // seven steps reach 5.4999995, so x = 7 takes y = 5.
        {0, 0, 14, 11, {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 5},
                        {8, 6}, {9, 7}, {10, 8}, {11, 9}, {12, 9}, {13, 10}, {14, 11}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        platform::clear_screen();
        platform::draw_line(c.x1, c.y1, c.x2, c.y2, 9);
        EXPECT_EQ(pixels_of_colour(9), c.expected)
            << "(" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")";
    }
}

// Beyond the range of the game's 16-bit numbers a line is cut to the screen before
// it is stepped: it draws what its part on the screen, drawn alone, draws, at
// once, however far off its ends lie.
TEST_F(GraphicsTest, LinesFarOffTheScreenDrawTheirPartOnTheScreen)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct {
        float x1, y1, x2, y2;
        std::optional<std::array<float, 4>> on_screen;  // none: nothing is drawn
    } cases[] = {
        {-1e30f, 100, 1e30f, 100, {{0, 100, 319, 100}}},
        {1e30f, 50, -1e30f, 50, {{319, 50, 0, 50}}},
        {100, 1e10f, 100, -1e10f, {{100, 199, 100, 0}}},
        {-1e10f, -1e10f, 1e10f, 1e10f, {{0, 0, 199, 199}}},
        {-1e30f, -1e30f, 1e30f, 1e30f, {{0, 0, 199, 199}}},
        {160, 100, 1e30f, 100, {{160, 100, 319, 100}}},
        // y = x + 10, very nearly: out through the bottom edge at x = 189.
        {10, 20, 1e10f, 1e10f, {{10, 20, 189, 199}}},
        // y = x / 4: in at the corner, out through the right edge at y = 79.75.
        {-4e10f, -1e10f, 4e10f, 1e10f, {{0, 0, 319, 80}}},
        // x + y = 0 touches the screen in its corner pixel only.
        {1e10f, -1e10f, -1e10f, 1e10f, {{0, 0, 0, 0}}},
        {1e10f, 1e10f, 2e10f, 2e10f, std::nullopt},
        {-1e30f, -1e30f, 1e30f, -1e30f, std::nullopt},
        {-1e30f, 300, 1e30f, 300, std::nullopt},
        {100, 100, inf, 100, std::nullopt},
        {100, 100, 200, std::nanf(""), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")");
        Points expected;
        if (c.on_screen) {
            const auto [x1, y1, x2, y2] = *c.on_screen;
            platform::clear_screen();
            platform::draw_line(x1, y1, x2, y2, 9);
            expected = pixels_of_colour(9);
        }
        platform::clear_screen();
        platform::draw_line(c.x1, c.y1, c.x2, c.y2, 9);
        EXPECT_EQ(pixels_of_colour(9), expected);
    }
}

TEST_F(GraphicsTest, BoxesFarOffTheScreen)
{
    // The outline's four lines, each cut to the screen: two of them lie off it.
    platform::draw_line(10, 10, 1e10f, 1e10f, 9, platform::LineKind::box);
    Points outline;
    for (int x = 10; x < 320; ++x) {
        outline.insert({x, 10});
    }
    for (int y = 10; y < 200; ++y) {
        outline.insert({10, y});
    }
    EXPECT_EQ(pixels_of_colour(9), outline);

    platform::clear_screen();
    platform::draw_line(-1e30f, -1e30f, 1e30f, 1e30f, 9, platform::LineKind::box);
    EXPECT_TRUE(pixels_of_colour(9).empty());

    // A filled box is held to the screen.
    platform::draw_line(1e30f, 150, -1e30f, 1e10f, 6, platform::LineKind::filled_box);
    EXPECT_EQ(pixels_of_colour(6).size(), static_cast<std::size_t>(320 * 50));
    EXPECT_EQ(pixel(0, 150), 6);
    EXPECT_EQ(pixel(319, 199), 6);
    EXPECT_EQ(pixel(319, 149), 0);
    platform::draw_line(-1e30f, -1e30f, -1e10f, 1e30f, 7, platform::LineKind::filled_box);
    platform::draw_line(0, 0, std::nanf(""), 5, 7, platform::LineKind::filled_box);
    EXPECT_TRUE(pixels_of_colour(7).empty());
}

// Points far off the screen: nothing drawn, or error 5 where the operation needs
// its rectangle on the screen; nothing overflows on the way.
TEST_F(GraphicsTest, OtherDrawingFarOffTheScreen)
{
    for (float far : {1e30f, -1e30f, 1e10f, -1e10f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        SCOPED_TRACE(far);
        platform::set_pixel(far, 5, 9);
        platform::set_pixel(5, far, 9);
        platform::flood_fill(far, 5, 9, 1);
        platform::flood_fill(5, far, 9, 1);
        platform::draw_circle(far, 100, 5, 9);
        platform::draw_circle(far, far, far, 9);
        platform::draw_circle(160, 100, far, 9);
        EXPECT_TRUE(pixels_of_colour(9).empty());

        std::array<std::uint8_t, 64> buffer{};
        platform::capture_image(0, 0, far, 2, buffer);
        EXPECT_EQ(take_error(), 5);
        platform::capture_image(far, far, 1, 1, buffer);
        EXPECT_EQ(take_error(), 5);
        const std::vector<std::uint8_t> two_by_two = {16, 0, 2, 0, 9, 9, 9, 9};
        platform::put_image(far, 10, two_by_two);
        EXPECT_EQ(take_error(), 5);
        platform::put_image(10, far, two_by_two);
        EXPECT_EQ(take_error(), 5);
        EXPECT_TRUE(pixels_of_colour(9).empty());
    }
}

// The rule for a line along x from left to right, written out on its own: the
// running y a single that grows by (y2 - y1) / n, rounded with halves away from zero.
Points stepped_in_single_precision(int x1, int y1, int x2, int y2)
{
    const int n = x2 - x1;
    const float increment = static_cast<float>(y2 - y1) / static_cast<float>(n);
    float y = static_cast<float>(y1);
    Points points;
    for (int k = 0; k <= n; ++k) {
        const float rounded = std::round(y);
        if (x1 + k >= 0 && x1 + k < 320 && rounded >= 0 && rounded < 200) {
            points.insert({x1 + k, static_cast<int>(rounded)});
        }
        y = y + increment;
    }
    return points;
}

// Within the range of the game's 16-bit numbers a line is stepped from its first
// point, off the screen as well: the single-precision running y of this line
// drifts by twelve rows in the 32768 steps before it reaches the screen, where the
// line itself passes x = 0 at y = -0.46.
TEST_F(GraphicsTest, ALongLineIsSteppedFromItsFirstPointInSinglePrecision)
{
    platform::draw_line(-32768, -30000, 32767, 30000, 9);
    const Points drawn = pixels_of_colour(9);
    EXPECT_EQ(drawn, stepped_in_single_precision(-32768, -30000, 32767, 30000));
    EXPECT_EQ(drawn.size(), 206u);
    EXPECT_TRUE(drawn.contains({0, 12}));
    EXPECT_TRUE(drawn.contains({205, 199}));
    EXPECT_FALSE(drawn.contains({0, 0}));
}

TEST_F(GraphicsTest, BoxOutlineAndFilledBox)
{
    platform::draw_line(0, 0, 30, 30, 3, platform::LineKind::filled_box);
    platform::draw_line(10, 10, 14, 13, 8, platform::LineKind::box);
    for (int y = 0; y <= 30; ++y) {
        for (int x = 0; x <= 30; ++x) {
            const bool on_edge =
                x >= 10 && x <= 14 && y >= 10 && y <= 13 && (x == 10 || x == 14 || y == 10 || y == 13);
            EXPECT_EQ(pixel(x, y), on_edge ? 8 : 3) << "(" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(pixel(31, 0), 0);
    EXPECT_EQ(pixel(0, 31), 0);

    platform::clear_screen();
    platform::draw_line(2, 2, -3, -3, 6, platform::LineKind::filled_box);
    Points corner;
    for (int y = 0; y <= 2; ++y) {
        for (int x = 0; x <= 2; ++x) {
            corner.insert({x, y});
        }
    }
    EXPECT_EQ(pixels_of_colour(6), corner);
}

TEST_F(GraphicsTest, PlayfieldOutlineAndStrips)
{
    // The frame around the playfield: an outline, then a fill above and below it.
    platform::draw_line(0, 9, 319, 182, 8, platform::LineKind::box);
    platform::flood_fill(10, 183, 1, 8);
    platform::flood_fill(1, 1, 1, 8);
    for (auto [x, y] : {std::pair{0, 9}, {319, 9}, {0, 182}, {319, 182}, {160, 9}, {0, 100}}) {
        EXPECT_EQ(pixel(x, y), 8) << "(" << x << ", " << y << ")";
    }
    EXPECT_EQ(pixel(1, 10), 0);
    EXPECT_EQ(pixel(318, 181), 0);
    EXPECT_EQ(pixels_of_colour(1).size(), static_cast<std::size_t>(320 * 9 + 320 * 17));
}

TEST_F(GraphicsTest, LineEndsWithTheGraphicsCursorAtTheSecondPointUnrounded)
{
    platform::draw_line(0, 0, 10.5f, 20.5f, 4);
    platform::draw_line_to(10.5f, 30, 5);  // from (10, 20): ties to even
    for (int y = 20; y <= 30; ++y) {
        EXPECT_EQ(pixel(10, y), 5) << "y " << y;
    }
    platform::clear_screen();  // the cursor goes to the centre
    platform::draw_line_to(163, 100, 6);
    EXPECT_EQ(pixels_of_colour(6), (Points{{160, 100}, {161, 100}, {162, 100}, {163, 100}}));
}

TEST_F(GraphicsTest, SetPixelRoundsTiesToEvenAndIgnoresPointsOffTheScreen)
{
    platform::set_pixel(2.5f, 3.5f, 7);
    platform::set_pixel(320, 0, 7);
    platform::set_pixel(-1, 1, 7);
    platform::set_pixel(0, 200, 7);
    EXPECT_EQ(pixels_of_colour(7), (Points{{2, 4}}));
}

// ---------------------------------------------------------------------------
// Flood fill

TEST_F(GraphicsTest, FloodFillStopsAtTheBorderColourOnly)
{
    platform::draw_line(10, 10, 20, 20, 8, platform::LineKind::box);
    // A wall of the fill colour inside, and a pixel of another colour: neither stops it.
    platform::draw_line(15, 11, 15, 19, 1);
    platform::set_pixel(18, 18, 4);
    platform::flood_fill(12, 12, 1, 8);
    for (int y = 11; y <= 19; ++y) {
        for (int x = 11; x <= 19; ++x) {
            EXPECT_EQ(pixel(x, y), 1) << "(" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(pixels_of_colour(8).size(), 40u);
    EXPECT_EQ(pixel(9, 9), 0);
    EXPECT_EQ(pixel(21, 15), 0);
}

TEST_F(GraphicsTest, FloodFillDoesNotPassDiagonally)
{
    // A line of single diagonal steps closes the corner of the screen for a fill
    // that spreads only to the four direct neighbours.
    platform::draw_line(40, 0, 0, 40, 8);
    platform::flood_fill(5, 5, 2, 8);
    EXPECT_EQ(pixel(5, 5), 2);
    EXPECT_EQ(pixel(0, 39), 2);
    EXPECT_EQ(pixel(30, 30), 0);
    EXPECT_EQ(pixel(1, 40), 0);
    EXPECT_EQ(pixels_of_colour(2).size(), static_cast<std::size_t>(40 * 41 / 2));
}

TEST_F(GraphicsTest, FloodFillInsideCircleOutlinesStaysInside)
{
    platform::draw_circle(20, 20, 5, 2);
    const Points outline = pixels_of_colour(2);
    platform::flood_fill(20, 20, 2, 2);
    const Points body = pixels_of_colour(2);
    for (auto [x, y] : body) {
        EXPECT_TRUE(x >= 15 && x <= 25 && y >= 16 && y <= 24) << "(" << x << ", " << y << ")";
    }
    EXPECT_GT(body.size(), outline.size());
    EXPECT_EQ(pixel(20, 20), 2);
}

TEST_F(GraphicsTest, FloodFillPaintsNothingFromTheBorderOrOffTheScreen)
{
    platform::draw_line(0, 0, 319, 199, 8, platform::LineKind::box);
    const auto before = all_pixels();
    platform::flood_fill(0, 0, 5, 8);    // on the border
    platform::flood_fill(-1, 50, 5, 0);  // off the screen
    platform::flood_fill(320, 50, 5, 0);
    platform::flood_fill(50, 199.5f, 5, 0);  // rounds to 200, ties to even
    EXPECT_EQ(all_pixels(), before);
}

TEST_F(GraphicsTest, FloodFillCoversTheWholeScreen)
{
    platform::set_pixel(100, 100, 3);
    platform::flood_fill(0.5f, 0.5f, 4, 9);
    EXPECT_EQ(pixels_of_colour(4).size(), static_cast<std::size_t>(320 * 200));
    // A second fill on the painted screen spreads over its own colour again.
    platform::flood_fill(319, 199, 6, 9);
    EXPECT_EQ(pixels_of_colour(6).size(), static_cast<std::size_t>(320 * 200));
}

// ---------------------------------------------------------------------------
// Capture and replay

// A test picture: every pixel's index from its place.
void draw_pattern()
{
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            platform::set_pixel(static_cast<float>(x), static_cast<float>(y), (x * 7 + y * 13) % 256);
        }
    }
}

TEST_F(GraphicsTest, CaptureWritesTheImageBufferLayout)
{
    draw_pattern();
    std::array<std::uint8_t, 16> buffer;
    buffer.fill(0xAB);
    // The corners round ties to even (2.5 gives 2) and are ordered: (2, 2)-(5, 3).
    platform::capture_image(5, 3, 2.5f, 2.5f, buffer);
    const std::array<std::uint8_t, 16> expected = {
        32,          0,           2,           0,  // 4 wide (32 bits), 2 high
        pixel(2, 2), pixel(3, 2), pixel(4, 2), pixel(5, 2), pixel(2, 3), pixel(3, 3),
        pixel(4, 3), pixel(5, 3), 0xAB,        0xAB,        0xAB,        0xAB};  // the bytes beyond keep their values
    EXPECT_EQ(buffer, expected);
}

TEST_F(GraphicsTest, CaptureLeavesTheGraphicsCursorAtTheSecondCorner)
{
    std::array<std::uint8_t, 128> buffer{};
    platform::capture_image(20, 30, 10.5f, 25, buffer);
    platform::draw_line_to(10.5f, 28, 4);  // from (10, 25)
    EXPECT_EQ(pixels_of_colour(4), (Points{{10, 25}, {10, 26}, {10, 27}, {10, 28}}));
}

TEST_F(GraphicsTest, CaptureFailuresWriteNothing)
{
    const struct {
        const char* what;
        float x1, y1, x2, y2;
        std::size_t size;
    } cases[] = {
        {"left of the screen", -1, 0, 5, 5, 100},     {"right of the screen", 315, 0, 320, 5, 100},
        {"above the screen", 0, -1, 5, 5, 100},       {"below the screen", 0, 195, 5, 200, 100},
        {"buffer one byte short", 0, 0, 2, 2, 9 + 3}, {"buffer without room for the header", 0, 0, 0, 0, 4},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> buffer(c.size, 0xAB);
        platform::capture_image(c.x1, c.y1, c.x2, c.y2, buffer);
        EXPECT_EQ(take_error(), 5) << c.what;
        EXPECT_EQ(buffer, std::vector<std::uint8_t>(c.size, 0xAB)) << c.what;
    }
    std::vector<std::uint8_t> exact(9 + 4, 0xAB);
    platform::capture_image(0, 0, 2, 2, exact);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(exact[0], 24);
}

TEST_F(GraphicsTest, PutReplacesEveryPixelColourZeroIncluded)
{
    draw_pattern();
    platform::ImageBuffer<32> image;  // 128 bytes: an 11x11 image and its header
    platform::capture_image(0, 0, 10, 10, image);
    EXPECT_EQ(take_error(), 0);
    platform::draw_line(100, 100, 120, 120, 200, platform::LineKind::filled_box);
    platform::put_image(105, 106, image);
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 11; ++x) {
            EXPECT_EQ(pixel(105 + x, 106 + y), pixel(x, y)) << "(" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(pixel(104, 106), 200);
    EXPECT_EQ(pixel(116, 106), 200);
    EXPECT_EQ(pixel(105, 117), 200);
    EXPECT_EQ(pixel(105, 106), 0);  // the pattern's colour 0 at (0, 0) replaced 200
}

TEST_F(GraphicsTest, PutFailuresDrawNothing)
{
    // A 2x2 image of colour 9.
    const std::vector<std::uint8_t> two_by_two = {16, 0, 2, 0, 9, 9, 9, 9};
    const struct {
        const char* what;
        float x, y;
        std::vector<std::uint8_t> buffer;
    } cases[] = {
        {"fewer than 4 bytes", 10, 10, {16, 0, 2}},
        {"width in bits not a multiple of 8", 10, 10, {12, 0, 2, 0, 9, 9, 9, 9}},
        {"x negative", -1, 10, two_by_two},
        {"y negative", 10, -1, two_by_two},
        {"past the right edge", 319, 10, two_by_two},
        {"past the bottom", 10, 199, two_by_two},
        {"fewer bytes than the image", 10, 10, {16, 0, 2, 0, 9, 9, 9}},
        {"rounded past the right edge", 319.5f, 10, two_by_two},
    };
    for (const auto& c : cases) {
        platform::put_image(c.x, c.y, c.buffer);
        EXPECT_EQ(take_error(), 5) << c.what;
        EXPECT_TRUE(pixels_of_colour(9).empty()) << c.what;
    }
    platform::put_image(318, 198.5f, two_by_two);  // ties to even: row 198
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(pixels_of_colour(9), (Points{{318, 198}, {319, 198}, {318, 199}, {319, 199}}));
}

TEST_F(GraphicsTest, EmptyBufferDrawsNothing)
{
    platform::ImageBuffer<4> empty{};
    const auto before = all_pixels();
    platform::put_image(100, 100, empty);
    platform::put_image(0, 0, empty);
    EXPECT_EQ(take_error(), 0);
    EXPECT_EQ(all_pixels(), before);
}

// ---------------------------------------------------------------------------
// When drawing does nothing

const struct {
    const char* what;
    std::function<void()> operation;
} drawing_operations[] = {
    {"draw_line", [] { platform::draw_line(1, 1, 50, 50, 9); }},
    {"draw_line_to", [] { platform::draw_line_to(50, 50, 9); }},
    {"box", [] { platform::draw_line(1, 1, 50, 50, 9, platform::LineKind::filled_box); }},
    {"flood_fill", [] { platform::flood_fill(5, 5, 9, 1); }},
    {"draw_circle", [] { platform::draw_circle(50, 50, 10, 9); }},
    {"set_pixel", [] { platform::set_pixel(5, 5, 9); }},
    {"put_image", [] { platform::put_image(5, 5, std::vector<std::uint8_t>{8, 0, 1, 0, 9}); }},
};

TEST_F(GraphicsTest, DrawingDoesNothingWhileAnErrorIsPending)
{
    for (const auto& op : drawing_operations) {
        platform::raise_error(62);
        op.operation();
        EXPECT_TRUE(pixels_of_colour(9).empty()) << op.what;
        EXPECT_EQ(take_error(), 62) << op.what << ": the first error stays";
    }
    std::vector<std::uint8_t> buffer(20, 0xAB);
    platform::raise_error(62);
    platform::capture_image(0, 0, 1, 1, buffer);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(20, 0xAB));
    EXPECT_EQ(take_error(), 62);
    // The graphics cursor stayed at the centre through all of it.
    platform::draw_line_to(160, 101, 7);
    EXPECT_EQ(pixels_of_colour(7), (Points{{160, 100}, {160, 101}}));
}

TEST_F(MachineTest, DrawingOnTheTextScreenIsAnIllegalFunctionCall)
{
    for (const auto& op : drawing_operations) {
        op.operation();
        EXPECT_EQ(take_error(), 5) << op.what;
    }
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    EXPECT_TRUE(pixels_of_colour(9).empty());
}

}  // namespace
