// The car: its points from centre and heading, its drawing and its erasing.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "car_points_cases.h"
#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/headless/headless.h"
#include "platform/machine_view.h"
#include "platform/platform.h"
#include "platform/steps.h"
#include "tests/support/screen.h"

namespace {

using platform::headless::Session;
using test_support::screen_pixels;

struct Point {
    const char* name;
    const float* x;
    const float* y;
    double expected_x;
    double expected_y;
};

void expect_points(const Point* points, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Point& point = points[i];
        EXPECT_NEAR(*point.x, point.expected_x, 0.000005) << point.name << " x";
        EXPECT_NEAR(*point.y, point.expected_y, 0.000005) << point.name << " y";
    }
}

void place_car(std::int16_t x, std::int16_t y, float car_heading)
{
    car = CarPosition{x, y, 0};
    heading = car_heading;
}

TEST(CarPoints, AtTheStartHeadingFromTheStartCentre)
{
    Session session;
    platform::set_extended_precision();
    place_car(100, 50, 0.1f);
    compute_car_points();
    const Point points[] = {
        {"step point", &step_x, &step_y, 104.91634, 49.45351},
        {"corner 1", &corner1_x, &corner1_y, 116.91507, 51.29784},
        {"corner 2", &corner2_x, &corner2_y, 113.00232, 41.62517},
        {"corner 3", &corner3_x, &corner3_y, 85.43289, 56.70152},
        {"corner 4", &corner4_x, &corner4_y, 83.56443, 46.67797},
        {"cabin 1", &cabin1_x, &cabin1_y, 102.69273, 42.36081},
        {"cabin 2", &cabin2_x, &cabin2_y, 91.83737, 44.82625},
        {"cabin 3", &cabin3_x, &cabin3_y, 104.95375, 55.06123},
        {"cabin 4", &cabin4_x, &cabin4_y, 95.60830, 55.54314},
    };
    expect_points(points, std::size(points));

    // The same centre and heading give the same values again.
    const float first_step_x = step_x;
    const float first_cabin4_y = cabin4_y;
    compute_car_points();
    EXPECT_EQ(step_x, first_step_x);
    EXPECT_EQ(cabin4_y, first_cabin4_y);
}

// Exactly, bit for bit: a rounding anywhere else, or an offset held as a single,
// changes about one stored point in a hundred by a unit in its last place.
TEST(CarPoints, AreStoredBitForBitAsTheRulesOfNumbersGiveThem)
{
    Session session;
    platform::set_extended_precision();
    const float* const outputs[18] = {&step_x,    &step_y,    &corner1_x, &corner1_y, &corner2_x, &corner2_y,
                                      &corner3_x, &corner3_y, &corner4_x, &corner4_y, &cabin1_x,  &cabin1_y,
                                      &cabin2_x,  &cabin2_y,  &cabin3_x,  &cabin3_y,  &cabin4_x,  &cabin4_y};
    const char* const names[18] = {"step_x",    "step_y",    "corner1_x", "corner1_y", "corner2_x", "corner2_y",
                                   "corner3_x", "corner3_y", "corner4_x", "corner4_y", "cabin1_x",  "cabin1_y",
                                   "cabin2_x",  "cabin2_y",  "cabin3_x",  "cabin3_y",  "cabin4_x",  "cabin4_y"};
    for (const CarPointsCase& c : car_points_cases) {
        place_car(c.x, c.y, c.heading);
        compute_car_points();
        for (int i = 0; i < 18; ++i) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(*outputs[i]), std::bit_cast<std::uint32_t>(c.expected[i]))
                << names[i] << " at heading " << std::hexfloat << c.heading << ", centre (" << std::dec << c.x << ", "
                << c.y << "): " << std::hexfloat << *outputs[i] << " instead of " << c.expected[i];
        }
    }
}

TEST(CarPoints, AtHeadingZeroTheFrontCornerLiesExactlyOnTheAxis)
{
    Session session;
    platform::set_extended_precision();
    place_car(100, 50, 0.0f);
    compute_car_points();
    const Point points[] = {
        {"step point", &step_x, &step_y, 104.80085, 49.16175},
        {"corner 2", &corner2_x, &corner2_y, 111.84402, 40.67437},
    };
    expect_points(points, std::size(points));
    EXPECT_EQ(corner1_x, 117.0f);
    EXPECT_EQ(corner1_y, 50.0f);
    // So a car driving at heading 0 climbs one row a step too.
    EXPECT_EQ(platform::round_half_even(step_x), 105);
    EXPECT_EQ(platform::round_half_even(step_y), 49);
}

TEST(CarPoints, AfterTheFirstStepTheCornersStayInsideTheWalls)
{
    Session session;
    platform::set_extended_precision();
    place_car(105, 49, 0.1f);
    compute_car_points();
    EXPECT_NEAR(corner1_x, 121.915, 0.0005);
    EXPECT_NEAR(corner1_y, 50.298, 0.0005);
    EXPECT_NEAR(corner2_x, 118.002, 0.0005);
    EXPECT_NEAR(corner2_y, 40.625, 0.0005);
    EXPECT_NEAR(step_x, 109.916, 0.0005);
    EXPECT_NEAR(step_y, 48.454, 0.0005);
}

TEST(CarPoints, StayWithinTheirReachOfTheCentreAtEveryHeadingAndFarOutside)
{
    Session session;
    platform::set_extended_precision();
    // Headings far outside 0..2pi are used as they are, after many turns.
    for (float h = -200.0f; h <= 200.0f; h += 0.37f) {
        place_car(150, 100, h);
        compute_car_points();
        EXPECT_LE(std::fabs(step_x - 150), 5.0f) << h;
        EXPECT_LE(std::fabs(step_y - 100), 3.0f) << h;
        for (const float x : {corner1_x, corner2_x, corner3_x, corner4_x}) {
            EXPECT_LE(std::fabs(x - 150), 17.0f) << h;
        }
        for (const float y : {corner1_y, corner2_y, corner3_y, corner4_y}) {
            EXPECT_LE(std::fabs(y - 100), 13.0f) << h;
        }
        for (const float x : {cabin1_x, cabin2_x, cabin3_x, cabin4_x}) {
            EXPECT_LE(std::fabs(x - 150), 11.0f) << h;
        }
        for (const float y : {cabin1_y, cabin2_y, cabin3_y, cabin4_y}) {
            EXPECT_LE(std::fabs(y - 100), 8.0f) << h;
        }
    }
}

// The screen as colour -> pixels, for the box around a car.
std::map<int, std::set<std::pair<int, int>>> pixels_by_colour(const Session& session)
{
    std::map<int, std::set<std::pair<int, int>>> result;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int colour = session.pixel(x, y);
            if (colour != 0) {
                result[colour].insert({x, y});
            }
        }
    }
    return result;
}

void draw_car_at_start(Session& session)
{
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    platform::set_extended_precision();
    (void)session;
    place_car(100, 50, 0.1f);
    compute_car_points();
    save_car_background();
    draw_car();
}

TEST(CarDrawing, TheFirstCarHasItsPixelsAndColours)
{
    Session session;
    draw_car_at_start(session);
    ASSERT_FALSE(platform::error_pending());

    auto drawn = pixels_by_colour(session);
    std::size_t total = 0;
    for (const auto& [colour, pixels] : drawn) {
        total += pixels.size();
        for (const auto& [x, y] : pixels) {
            EXPECT_TRUE(x >= 82 && x <= 118 && y >= 36 && y <= 64)
                << "colour " << colour << " at (" << x << ", " << y << ") outside the box";
        }
    }
    EXPECT_EQ(total, 378u);
    EXPECT_EQ(drawn[6].size(), 213u);
    EXPECT_EQ(drawn[1].size(), 149u);
    EXPECT_EQ(drawn[8].size(), 8u);
    const std::set<std::pair<int, int>> headlights = {{112, 42}, {114, 42}, {113, 41}, {113, 43},
                                                      {116, 51}, {118, 51}, {117, 50}, {117, 52}};
    EXPECT_EQ(drawn[14], headlights);
    EXPECT_EQ(drawn.size(), 4u);
    EXPECT_EQ(session.pixel(105, 49), 6);  // the step pixel, on the body
    EXPECT_EQ(session.pixel(100, 50), 1);  // the centre, in the cabin

    // The saved box: 37 x 29 pixels, width given in bits.
    const auto bytes = car_background.bytes();
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 296);
    EXPECT_EQ(bytes[2] | (bytes[3] << 8), 29);
}

TEST(CarDrawing, EraseCarPutsTheFieldBack)
{
    Session session;
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    // Scenery under the car: a splat-like patch, a frame line and a stripe.
    platform::draw_line(85, 40, 95, 47, 4, platform::LineKind::filled_box);
    platform::draw_line(82, 60, 118, 60, 8);
    platform::draw_line(110, 36, 110, 64, 2);
    const auto before = pixels_by_colour(session);

    draw_car_at_start(session);
    EXPECT_NE(pixels_by_colour(session), before);
    erase_car();
    EXPECT_EQ(pixels_by_colour(session), before);

    // A turn followed by a step in the same frame puts the same box back twice.
    erase_car();
    EXPECT_EQ(pixels_by_colour(session), before);
    EXPECT_FALSE(platform::error_pending());
}

// Every pixel of the screen tells its place.
void paint_places()
{
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            platform::set_pixel(static_cast<float>(x), static_cast<float>(y), (x * 7 + y * 13) & 255);
        }
    }
}

// The wall bounds keep the centre within columns 17 to 295 and rows 14 to 173.
TEST(CarBox, IsTheScreenBoxAroundTheCentreAndAtColumn17ItsPartOnTheScreen)
{
    Session session;
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    paint_places();
    for (const std::int16_t y : {14, 100, 173}) {
        for (std::int16_t x = 17; x <= 295; ++x) {
            car = CarPosition{x, y, 0};
            save_car_background();
            // Column -1 lies off the screen: at the left wall the box begins at column 0.
            const int left = x == 17 ? 0 : x - 18;
            const int width = x + 18 - left + 1;
            std::vector<std::uint8_t> expected = {static_cast<std::uint8_t>(width * 8),
                                                  static_cast<std::uint8_t>(width * 8 >> 8), 29, 0};
            for (int row = y - 14; row <= y + 14; ++row) {
                for (int column = left; column <= x + 18; ++column) {
                    expected.push_back(session.pixel(column, row));
                }
            }
            const auto bytes = car_background.bytes();
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()))
                << "centre (" << x << ", " << y << ")";
            ASSERT_FALSE(platform::error_pending()) << "centre (" << x << ", " << y << ")";
        }
    }
}

TEST(CarBox, AtColumn17TheCarIsErasedWithoutATrace)
{
    Session session;
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    platform::set_extended_precision();
    paint_places();
    const std::vector<std::uint8_t> field = screen_pixels(session);
    // Nose to the wall (corner 1 on column 0, its headlight beyond it), along it, and away from it.
    for (const float car_heading : {3.14159274f, 1.8664f, 2.5f, 0.2f}) {
        place_car(17, 100, car_heading);
        compute_car_points();
        save_car_background();
        draw_car();
        EXPECT_NE(screen_pixels(session), field) << car_heading;
        erase_car();
        EXPECT_TRUE(screen_pixels(session) == field) << car_heading;
        // A turn and a step in one frame put the same box back twice.
        erase_car();
        EXPECT_TRUE(screen_pixels(session) == field) << car_heading;
        EXPECT_FALSE(platform::error_pending()) << car_heading;
    }
}

TEST(CarDrawing, AtSomeHeadingsTheStepPixelShowsBrownInTheCabin)
{
    Session session;
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    platform::set_extended_precision();
    place_car(150, 100, static_cast<float>(std::acos(0.0)));
    compute_car_points();
    EXPECT_EQ(platform::round_half_even(step_x), 151);
    EXPECT_EQ(platform::round_half_even(step_y), 103);
    save_car_background();
    draw_car();
    EXPECT_EQ(session.pixel(151, 103), 6);
    // It lies on the cabin's lower edge: blue above it and to its left.
    EXPECT_EQ(session.pixel(151, 102), 1);
    EXPECT_EQ(session.pixel(150, 103), 1);
    EXPECT_EQ(session.pixel(150, 100), 1);
}

// The reads of the display status port while a routine runs, each with the value
// read and the pixels that the test looks at, at that moment.
class RetraceReads {
public:
    struct Read {
        int value;
        std::vector<std::uint8_t> pixels;
    };

    RetraceReads(const Session& session, std::vector<std::pair<int, int>> watched)
        : session_(session), watched_(std::move(watched))
    {
        platform::view::watch_port_reads(on_read, this);
    }
    ~RetraceReads() { platform::view::watch_port_reads(nullptr, nullptr); }
    RetraceReads(const RetraceReads&) = delete;
    RetraceReads& operator=(const RetraceReads&) = delete;

    const std::vector<Read>& reads() const { return reads_; }

private:
    static void on_read(int port, int value, void* context)
    {
        auto& self = *static_cast<RetraceReads*>(context);
        if (port != platform::PORT_DISPLAY_STATUS) {
            return;
        }
        Read read{value, {}};
        for (const auto& [x, y] : self.watched_) {
            read.pixels.push_back(self.session_.pixel(x, y));
        }
        self.reads_.push_back(std::move(read));
    }

    const Session& session_;
    std::vector<std::pair<int, int>> watched_;
    std::vector<Read> reads_;
};

TEST(CarDrawing, WaitsForTheRetraceAfterTheCabinFillAndBeforeTheStepPixel)
{
    Session session;
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    platform::set_extended_precision();
    // Here the step pixel (151, 103) falls inside the blue cabin, so it shows when it is drawn.
    place_car(150, 100, static_cast<float>(std::acos(0.0)));
    compute_car_points();
    save_car_background();
    // The centre is brown after the body fill and blue after the cabin fill.
    RetraceReads watch(session, {{151, 103}, {150, 100}});
    draw_car();

    ASSERT_FALSE(watch.reads().empty()) << "no wait for the retrace";
    // The wait ends at the first read that finds the retrace.
    EXPECT_EQ(watch.reads().back().value, 8);
    for (std::size_t i = 0; i + 1 < watch.reads().size(); ++i) {
        EXPECT_EQ(watch.reads()[i].value, 0) << "read " << i;
    }
    for (const auto& read : watch.reads()) {
        EXPECT_EQ(read.pixels[0], 1) << "the step pixel is drawn before the wait";
        EXPECT_EQ(read.pixels[1], 1) << "the cabin is not yet filled";
    }
    EXPECT_EQ(session.pixel(151, 103), 6);
    EXPECT_EQ(session.pixel(150, 100), 1);
}

TEST(CarDrawing, ABrownPixelAtTheCentreLeavesTheBodyUnfilled)
{
    Session session;
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    platform::set_extended_precision();
    platform::set_pixel(100, 50, 6);
    place_car(100, 50, 0.1f);
    compute_car_points();
    save_car_background();
    fill_car_body();
    EXPECT_EQ(session.pixel(101, 50), 0);
    // The fill starts on its own border colour and paints nothing at all: the
    // brown pixel at the centre is the only one on the screen.
    const auto painted = pixels_by_colour(session);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted.at(6), (std::set<std::pair<int, int>>{{100, 50}}));
}

TEST(CarDrawing, ABrownPixelAtTheCentreLeavesTheBodyBlackBetweenOutlineAndCabin)
{
    Session session;
    draw_car_at_start(session);
    // (88, 51) lies inside the body, behind the cabin: brown when the body is filled.
    ASSERT_EQ(session.pixel(88, 51), 6);
    erase_car();
    platform::set_pixel(100, 50, 6);
    save_car_background();
    draw_car();
    EXPECT_EQ(session.pixel(88, 51), 0);
    EXPECT_EQ(session.pixel(100, 50), 1);  // the cabin fill starts on a brown pixel, not on its border
    EXPECT_EQ(pixels_by_colour(session)[14].size(), 8u);
}

}  // namespace
