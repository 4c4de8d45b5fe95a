// Where the 640x400 picture lies in a window of any size: scaled by the largest
// whole multiple that fits (at least 1) and centred, black around it.
#pragma once

#include <utility>

namespace platform::window {

struct Placement {
    int x = 0;  // the picture's top-left corner in the window, from the top
    int y = 0;
    int width = 0;
    int height = 0;
    int scale = 1;
};

Placement place_picture(int window_width, int window_height);

// The picture's pixel under a point of the window (outside the picture when the
// point is in the black around it).
std::pair<int, int> picture_point(const Placement& place, int window_x, int window_y);

}  // namespace platform::window
