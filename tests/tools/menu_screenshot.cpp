// Writes the menu, as the game draws it on the headless machine, as a PPM picture
// to be looked at; not a test.
//   menu_screenshot OUTPUT.ppm        (convert OUTPUT.ppm -scale 400% menu.png)
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screens/screens.h"
#include "tests/support/screen.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: menu_screenshot OUTPUT.ppm\n");
        return 2;
    }
    std::string ppm = "P6\n320 200\n255\n";
    {
        platform::headless::Session session;
        session.start([] {
            platform::set_screen_mode(platform::MODE_GRAPHICS);
            show_menu();
        });
        session.run_until_key_wait();
        for (const std::uint8_t pixel : test_support::screen_pixels(session)) {
            const auto rgb = session.palette_intensity(pixel);
            ppm += static_cast<char>(rgb.red);
            ppm += static_cast<char>(rgb.green);
            ppm += static_cast<char>(rgb.blue);
        }
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << ppm;
    out.close();
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
