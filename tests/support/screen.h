// The screens as the tests read them whole: every pixel of the 320x200 screen,
// and the text screen's rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

namespace test_support {

// Every pixel of the 320x200 screen, row by row, as `pixel(x, y)` reads it.
template <typename PixelReader>
std::vector<std::uint8_t> screen_pixels(PixelReader pixel)
{
    std::vector<std::uint8_t> pixels;
    pixels.reserve(320 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            pixels.push_back(pixel(x, y));
        }
    }
    return pixels;
}

inline std::vector<std::uint8_t> screen_pixels(const platform::headless::Session& session)
{
    return screen_pixels([&session](int x, int y) { return session.pixel(x, y); });
}

// A row of the 40-column text screen with its trailing blanks cut.
inline std::string trimmed_row(const platform::headless::Session& session, int row)
{
    std::string text = session.text_row(row);
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

}  // namespace test_support
