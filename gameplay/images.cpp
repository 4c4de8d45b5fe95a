// The game's eleven small pictures, drawn with the adapter's own primitives at
// fixed places of the cleared 320x200 screen and captured from there once, at
// start-up.
#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/platform.h"
#include "platform/steps.h"

using namespace platform;

// Each creature is a body disc with a yellow diamond in it and a brown nose on
// the side it faces, centred on (20, 20) in the box (15, 15)-(25, 25). The
// down-facing pictures are drawn over the right-facing ones without a clear:
// the body fill starts on the old diamond, runs over it and over the old nose
// that touches it, and leaves the same picture as a cleared screen would.
void build_images()
{
    ENTER_ROUTINE;
    STEP(clear_screen());
    STEP(capture_image(10, 10, 20, 20, blank_image));

    STEP(draw_circle(20, 20, 5, 2));
    STEP(flood_fill(20, 20, 2, 2));
    STEP(draw_circle(20, 20, 2, 14));
    STEP(flood_fill(20, 20, 14, 14));
    STEP(draw_circle(20, 17, 1, 6));
    STEP(set_pixel(20, 17, 6));
    STEP(capture_image(15, 15, 25, 25, creature_image_up));

    STEP(clear_screen());
    STEP(draw_circle(20, 20, 5, 2));
    STEP(flood_fill(20, 20, 2, 2));
    STEP(draw_circle(20, 20, 2, 14));
    STEP(flood_fill(20, 20, 14, 14));
    STEP(draw_circle(23, 20, 1, 6));
    STEP(set_pixel(23, 20, 6));
    STEP(capture_image(15, 15, 25, 25, creature_image_right));

    STEP(draw_circle(20, 20, 5, 2));
    STEP(flood_fill(20, 20, 2, 2));
    STEP(draw_circle(20, 20, 2, 14));
    STEP(flood_fill(20, 20, 14, 14));
    STEP(draw_circle(20, 23, 1, 6));
    STEP(set_pixel(20, 23, 6));
    STEP(capture_image(15, 15, 25, 25, creature_image_down));

    STEP(clear_screen());
    STEP(draw_circle(20, 20, 5, 2));
    STEP(flood_fill(20, 20, 2, 2));
    STEP(draw_circle(20, 20, 2, 14));
    STEP(flood_fill(20, 20, 14, 14));
    STEP(draw_circle(17, 20, 1, 6));
    STEP(set_pixel(17, 20, 6));
    STEP(capture_image(15, 15, 25, 25, creature_image_left));

    // The splat: a red disc, a smear along its bottom row and one drop to the left.
    STEP(clear_screen());
    STEP(draw_circle(20, 20, 3, 4));
    STEP(flood_fill(20, 20, 4, 4));
    STEP(set_pixel(19, 23, 4));
    STEP(draw_line(19, 23, 23, 23, 4));
    STEP(set_pixel(16, 21, 4));
    STEP(capture_image(16, 17, 23, 23, splat_image));

    // The police creatures: the same pictures with a blue body.
    STEP(clear_screen());
    STEP(draw_circle(20, 20, 5, 1));
    STEP(flood_fill(20, 20, 1, 1));
    STEP(draw_circle(20, 20, 2, 14));
    STEP(flood_fill(20, 20, 14, 14));
    STEP(draw_circle(20, 17, 1, 6));
    STEP(set_pixel(20, 17, 6));
    STEP(capture_image(15, 15, 25, 25, police_image_up));

    STEP(clear_screen());
    STEP(draw_circle(20, 20, 5, 1));
    STEP(flood_fill(20, 20, 1, 1));
    STEP(draw_circle(20, 20, 2, 14));
    STEP(flood_fill(20, 20, 14, 14));
    STEP(draw_circle(23, 20, 1, 6));
    STEP(set_pixel(23, 20, 6));
    STEP(capture_image(15, 15, 25, 25, police_image_right));

    STEP(draw_circle(20, 20, 5, 1));
    STEP(flood_fill(20, 20, 1, 1));
    STEP(draw_circle(20, 20, 2, 14));
    STEP(flood_fill(20, 20, 14, 14));
    STEP(draw_circle(20, 23, 1, 6));
    STEP(set_pixel(20, 23, 6));
    STEP(capture_image(15, 15, 25, 25, police_image_down));

    STEP(clear_screen());
    STEP(draw_circle(20, 20, 5, 1));
    STEP(flood_fill(20, 20, 1, 1));
    STEP(draw_circle(20, 20, 2, 14));
    STEP(flood_fill(20, 20, 14, 14));
    STEP(draw_circle(17, 20, 1, 6));
    STEP(set_pixel(17, 20, 6));
    STEP(capture_image(15, 15, 25, 25, police_image_left));

    // The bomb: a yellow body with a dark purple rim on its left and top, and
    // a grey fuse rising to the right.
    STEP(clear_screen());
    STEP(draw_line(20, 20, 22, 26, 14, LineKind::filled_box));
    STEP(draw_line(20, 26, 20, 20, 182));
    STEP(draw_line(20, 20, 22, 20, 182));
    STEP(set_pixel(21, 19, 8));
    STEP(set_pixel(22, 18, 8));
    STEP(capture_image(20, 18, 22, 26, bomb_image));

    STEP(clear_screen());
}
