// The player's car: its points from the centre and the heading, and its
// drawing, which saves the box under the car first so that erasing it is one put.
#include <cmath>

#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/platform.h"
#include "platform/steps.h"

using namespace platform;

namespace {

// The floating-point unit runs at extended precision: an angle is formed in it
// from the single heading, and the cosine and sine take and give double.
long double cosine(long double angle)
{
    return std::cos(static_cast<double>(angle));
}
long double sine(long double angle)
{
    return std::sin(static_cast<double>(angle));
}
long double h()
{
    return heading;
}
long double cx()
{
    return car.x;
}
long double cy()
{
    return car.y;
}
// A point is rounded to single only when it is stored.
float single(long double value)
{
    return static_cast<float>(value);
}

// The angle offsets with decimals are held in double, not as their single neighbours.
constexpr double OFFSET_0_8 = 0.8;
constexpr double OFFSET_2_5 = 2.5;
constexpr double OFFSET_0_2 = 0.2;
constexpr double OFFSET_12_6 = 12.6;

// The left column of the box under the car, which save_car_background saves and
// erase_car puts back: 18 left of the centre. At the left wall a turn and a step
// falling in one frame can leave the centre at column 17 (the step goes with the
// heading before the turn, the wall test with the heading after it), where the
// box would begin at column -1, off the screen: the old game lost its capture and
// its put-back there, each with an error box, and left the car's picture on the
// field. So the box never begins left of column 0: the part of it on the screen
// is saved and put back, and the car draws no pixel left of it anyway.
float car_box_left()
{
    float box_left = 0;
    STEP(box_left = car.x - 18);
    if (HOLDS(box_left < 0)) {
        STEP(box_left = 0);
    }
    return box_left;
}

}  // namespace

// The offsets 6, 4, 5, 8 and 12 turn the angle by whole radians, which modulo 2 pi
// put the step point and the cabin just anticlockwise of the heading; every x
// radius is at least the y radius, so the car looks flattened from above.
void compute_car_points()
{
    ENTER_ROUTINE;
    float cabin_base_x = 0;
    float cabin_base_y = 0;
    STEP(step_x = single(cosine(h() + 6) * 5.0 + cx()));
    STEP(step_y = single(sine(h() + 6) * 3.0 + cy()));
    STEP(corner1_x = single(cosine(h()) * 17.0 + cx()));
    STEP(corner1_y = single(sine(h()) * 13.0 + cy()));
    STEP(corner2_x = single(cosine(h() - OFFSET_0_8) * 17.0 + cx()));
    STEP(corner2_y = single(sine(h() - OFFSET_0_8) * 13.0 + cy()));
    STEP(corner3_x = single(cosine(h() + OFFSET_2_5) * 17.0 + cx()));
    STEP(corner3_y = single(sine(h() + OFFSET_2_5) * 13.0 + cy()));
    STEP(corner4_x = single(cosine((h() + OFFSET_0_8) + OFFSET_2_5) * 17.0 + cx()));
    STEP(corner4_y = single(sine((h() + OFFSET_0_8) + OFFSET_2_5) * 13.0 + cy()));
    STEP(cabin_base_x = single(cosine(h() + 6) * 8.0 + cx()));
    STEP(cabin_base_y = single(sine(h() + 6) * 6.0 + cy()));
    STEP(cabin1_x = single(cosine(h() + 4) * 9.0 + cabin_base_x));
    STEP(cabin1_y = single(sine(h() + 4) * 8.0 + cabin_base_y));
    STEP(cabin_base_x = single(cosine((h() + 6) + 3) * 13.0 + cx()));
    STEP(cabin_base_y = single(sine(((h() + 6) + 3) - OFFSET_0_2) * 10.0 + cy()));
    STEP(cabin2_x = single(cosine(h() + 5) * 11.0 + cabin_base_x));
    STEP(cabin2_y = single(sine(h() + 5) * 11.0 + cabin_base_y));
    STEP(cabin_base_x = single(cosine(h() + 12) * 8.0 + cx()));
    STEP(cabin_base_y = single(sine(h() + 12) * 6.0 + cy()));
    STEP(cabin3_x = single(cosine(h() + 8) * 9.0 + cabin_base_x));
    STEP(cabin3_y = single(sine(h() + 8) * 8.0 + cabin_base_y));
    // Cabin points 2 and 4 hang on the same base point.
    STEP(cabin_base_x = single(cosine((h() + 6) + 3) * 13.0 + cx()));
    STEP(cabin_base_y = single(sine(((h() + 6) + 3) - OFFSET_0_2) * 10.0 + cy()));
    STEP(cabin4_x = single(cosine(h() + OFFSET_12_6) * 8.0 + cabin_base_x));
    STEP(cabin4_y = single(sine(h() + OFFSET_12_6) * 4.0 + cabin_base_y));
}

// The 37x29 box around the centre holds every pixel that draw_car sets.
void save_car_background()
{
    ENTER_ROUTINE;
    STEP(capture_image(car_box_left(), car.y - 14, car.x + 18, car.y + 14, car_background));
}

void draw_car()
{
    ENTER_ROUTINE;
    STEP(draw_line(corner1_x, corner1_y, corner2_x, corner2_y, 6));
    STEP(draw_line(corner2_x, corner2_y, corner4_x, corner4_y, 6));
    STEP(draw_line(corner4_x, corner4_y, corner3_x, corner3_y, 6));
    STEP(draw_line(corner3_x, corner3_y, corner1_x, corner1_y, 6));
    STEP(fill_car_body());
    STEP(draw_line(corner1_x, corner1_y, corner2_x, corner2_y, 8));
    STEP(draw_circle(corner1_x, corner1_y, 1, 14));
    STEP(draw_circle(corner2_x, corner2_y, 1, 14));
    STEP(draw_line(cabin1_x, cabin1_y, cabin2_x, cabin2_y, 1));
    STEP(draw_line(cabin2_x, cabin2_y, cabin4_x, cabin4_y, 1));
    STEP(draw_line(cabin4_x, cabin4_y, cabin3_x, cabin3_y, 1));
    STEP(draw_line(cabin3_x, cabin3_y, cabin1_x, cabin1_y, 1));
    STEP(flood_fill(car.x, car.y, 1, 1));
    // The last pixels wait for the vertical retrace, so that the car is seldom
    // caught half drawn.
    STEP(wait_port(PORT_DISPLAY_STATUS, 8));
    STEP(set_pixel(step_x, step_y, 6));
    STEP(set_pixel(car.x, car.y, 1));
}

// The centre always lies inside the body's outline; a brown pixel already at the
// centre stops the fill before it starts.
void fill_car_body()
{
    ENTER_ROUTINE;
    STEP(flood_fill(car.x, car.y, 6, 6));
}

// Puts back the box saved at the last save_car_background, at the centre of now;
// at column 17 the box that was saved begins at column 0, and is put back there.
void erase_car()
{
    ENTER_ROUTINE;
    STEP(put_image(car_box_left(), car.y - 14, car_background));
}
