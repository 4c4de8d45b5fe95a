/*
 * Computes the picture's scaled, centred rectangle in a window, and maps window points back to
 * picture pixels through that same rectangle.
 */
#include "platform/window/presentation.h"

#include <algorithm>

#include "platform/display.h"

namespace platform::window {

Placement place_picture(int window_width, int window_height)
{
    Placement place;
    // A 1500x900 window gives min(2, 2) = 2, a 1280x800 picture at x 110; a window smaller than
    // the picture keeps scale 1 and gets negative x or y.
    place.scale = std::max(1, std::min(window_width / display::frame_width, window_height / display::frame_height));
    place.width = display::frame_width * place.scale;
    place.height = display::frame_height * place.scale;
    place.x = (window_width - place.width) / 2;
    place.y = (window_height - place.height) / 2;
    return place;
}

std::pair<int, int> picture_point(const Placement& place, int window_x, int window_y)
{
    const auto cell = [&](int offset) {
        // Floor division: points left of or above the picture stay outside it.
        return offset >= 0 ? offset / place.scale : (offset - place.scale + 1) / place.scale;
    };
    return {cell(window_x - place.x), cell(window_y - place.y)};
}

}  // namespace platform::window
