// The threads of the window without the window: the display thread builds frames
// from screen memory and palette while the game thread draws and switches screens
// and the keyboard feeds the queues. ThreadSanitizer watches this one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/driver_hooks.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/window/display_thread.h"
#include "platform/window/keyboard.h"

namespace platform::window {
namespace {

using namespace std::chrono_literals;

// Calls `done` every `period` until it says so; a fault that keeps what it waits
// for from coming fails the test after a minute, naming `awaited`, instead of
// letting it hang.
template <typename Done>
bool wait_for(const char* awaited, std::chrono::milliseconds period, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "waited a minute for " << awaited;
            return false;
        }
        std::this_thread::sleep_for(period);
    }
    return true;
}

std::atomic<bool> draw_last_picture{false};
std::atomic<bool> last_picture_drawn{false};
std::atomic<int> keys_read{0};
std::atomic<int> scan_codes_read{0};

// The game: draws, rewrites palette entries through the ports, switches screens
// and reads both keyboard queues, until told to draw its last picture.
void busy_game()
{
    int pass = 0;
    while (!draw_last_picture.load()) {
        const bool text = pass % 4 == 3;
        set_screen_mode(text ? MODE_TEXT : MODE_GRAPHICS);
        for (int i = 0; i < 50; ++i) {
            if (text) {
                set_text_color(i % 32);
                print_text("Vorpex", false);
            } else {
                draw_line(0, static_cast<float>(i), 319, static_cast<float>(199 - i), (pass + i) % 256);
            }
            write_port(PORT_PALETTE_WRITE_INDEX, i);
            write_port(PORT_PALETTE_DATA, pass % 64);
            write_port(PORT_PALETTE_DATA, i % 64);
            write_port(PORT_PALETTE_DATA, 63 - pass % 64);
            if (!read_key().empty()) {
                keys_read.fetch_add(1);
            }
            if (read_port(PORT_KEYBOARD_DATA) != 129) {
                scan_codes_read.fetch_add(1);
            }
        }
        ++pass;
        delay_seconds(0.001);
    }
    set_screen_mode(MODE_GRAPHICS);
    set_palette(5, 63 | 32 << 8);  // red 63, green 32, blue 0
    draw_line(0, 0, 319, 199, 5, LineKind::filled_box);
    last_picture_drawn.store(true);
    for (;;) {
        delay_seconds(0.01);  // until the end is asked for
    }
}

TEST(DisplayThreads, TheNewestFrameShowsWhatTheGameDrewWhileKeysArrive)
{
    driver::reset_machine();
    FrameExchange exchange;
    DisplayThread display(exchange);
    BoxDialogs boxes;
    runtime::set_dialogs(&boxes);
    display.start();
    runtime::start_game(busy_game);

    std::atomic<bool> typing{true};
    std::thread keyboard([&] {
        KeyRouter router(boxes);
        const unsigned keys[] = {103, 105, 106, 108, 30, 31, 28};
        for (int i = 0; typing.load(); ++i) {
            const unsigned key = keys[i % 7];
            router.press(key, key == 30 ? U'a' : key == 31 ? U's' : key == 28 ? 13 : 0, {}, false);
            std::this_thread::sleep_for(1ms);
            router.release(key);
        }
    });

    // The window's side: take the newest frames as they come, until it has taken
    // a good number of them and the game has read both queues, however long a
    // busy machine takes; the deadline is there for a fault that stops them.
    constexpr int frames_wanted = 20;
    int frames_taken = 0;
    wait_for("enough frames taken and both keyboard queues read by the game", 5ms, [&] {
        if (exchange.take_newest()) {
            ++frames_taken;
            volatile std::uint32_t corner = exchange.front().pixel[0];
            (void)corner;
        }
        if (const auto box = boxes.shown()) {
            ADD_FAILURE() << "the game raised an error: " << box->caption;
            boxes.press(Button::yes);
        }
        return frames_taken >= frames_wanted && keys_read.load() > 0 && scan_codes_read.load() > 0;
    });
    draw_last_picture.store(true);
    if (wait_for("the game's last picture", 1ms, [] { return last_picture_drawn.load(); })) {
        // A frame built after the last picture: wait for two more builds.
        const std::uint64_t built = display.frames_built();
        if (wait_for("two frames built after the last picture", 1ms,
                     [&] { return display.frames_built() >= built + 2; })) {
            while (exchange.take_newest()) {
            }
            const std::uint32_t orange = 0xFF000000u | (130u << 8) | 255u;  // 32 stored as 130, 63 as 255
            const display::Frame& frame = exchange.front();
            int wrong = 0;
            for (const std::uint32_t pixel : frame.pixel) {
                wrong += pixel != orange;
            }
            EXPECT_EQ(wrong, 0);
        }
    }

    typing.store(false);
    keyboard.join();
    runtime::request_end();
    EXPECT_EQ(runtime::finish(), 0);
    display.stop();
    runtime::set_dialogs(nullptr);
    EXPECT_GE(frames_taken, frames_wanted);
    EXPECT_GT(keys_read.load(), 0);
    EXPECT_GT(scan_codes_read.load(), 0);
    driver::reset_machine();
}

TEST(DisplayThreads, BlinkTwiceASecond)
{
    EXPECT_TRUE(blink_phase(0ms));
    EXPECT_TRUE(blink_phase(249ms));
    EXPECT_FALSE(blink_phase(250ms));
    EXPECT_FALSE(blink_phase(499ms));
    EXPECT_TRUE(blink_phase(500ms));
}

}  // namespace
}  // namespace platform::window
