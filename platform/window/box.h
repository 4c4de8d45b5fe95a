// The boxes of the error report, drawn inside the window over the picture in the
// machine's own 8x16 font: the report of an unhandled error (Yes and No) and the
// critical box (OK). The game thread waits inside the box while it is up; the
// window thread draws it and takes its answer from the keyboard or the mouse.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/display.h"
#include "platform/runtime.h"
#include "platform/text.h"

namespace platform::window {

enum class Button { none, yes, no, ok };

struct Box {
    Text caption;
    std::vector<Text> lines;  // the text, one entry a line
    bool yes_no = true;       // Yes and No; otherwise OK alone
};

// The text of a box cut at its line breaks (CR LF, LF or CR).
std::vector<Text> split_lines(const Text& text);

// Where the parts of a box lie in the 640x400 picture.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};
struct BoxLayout {
    Rect outline;  // the whole box, its border included
    Rect caption_bar;
    int text_x = 0;  // the first line's first glyph
    int text_y = 0;
    Rect buttons[2];  // Yes, No; or OK alone in buttons[0]
    int button_count = 0;
};
inline constexpr int glyph_width = 8;
inline constexpr int glyph_height = 16;

BoxLayout layout_box(const Box& box);
// Draws the box over the picture.
void draw_box(display::Frame& frame, const Box& box);
// The button under a point of the picture.
Button button_at(const Box& box, int x, int y);
// The button that a key-queue entry presses: Y or Enter Yes, N or Escape No
// (Enter or Escape the OK of the critical box).
Button button_of_key(const Box& box, const Text& entry);

// The colours of the box, as picture pixels.
inline constexpr std::uint32_t BOX_FACE = display::rgb(192, 192, 192);
inline constexpr std::uint32_t BOX_CAPTION = display::rgb(0, 0, 128);
inline constexpr std::uint32_t BOX_CAPTION_TEXT = display::rgb(255, 255, 255);
inline constexpr std::uint32_t BOX_TEXT = display::rgb(0, 0, 0);
inline constexpr std::uint32_t BOX_BORDER = display::rgb(0, 0, 0);

// The runtime's boxes, served by the window.
//
// The asking thread and the window's threads share no lock: a critical error may
// stop the game thread anywhere, in the middle of its report too, and the
// window, the keyboard and the thread that reports the fault must then go on.
// A critical box goes up over a report that is up, and takes the presses.
class BoxDialogs final : public runtime::Dialogs {
public:
    // On the game thread: put the box up and wait for its answer. The critical
    // box comes from the game thread or from the thread that reports its fault.
    bool ask_to_continue(const runtime::ErrorReport& report) override;
    void show_critical(const Text& caption, const Text& message) override;

    // On the window thread. The box that is up, if any, and a number that changes
    // whenever another box goes up or the box goes down.
    std::optional<Box> shown() const;
    std::uint64_t serial() const;
    // Presses a button of the box that is up; false when the button does not belong to it.
    bool press(Button button);
    // The window is going: every box, the one up and every later one, is answered
    // No (or OK) at once.
    void close();

private:
    // The report: written by the game thread while none is up and no thread reads
    // it, read by the window's threads while it is up.
    enum ReportState : int { no_report, report_up, answered_yes, answered_no };
    Box report_;
    std::atomic<int> report_state_{no_report};
    mutable std::atomic<int> report_readers_{0};

    // The critical box: put up once, by the thread that comes first, and kept in
    // fixed arrays, so that the thread that reports a fault takes no memory.
    enum CriticalState : int { no_critical, critical_writing, critical_up, critical_answered };
    std::atomic<int> critical_state_{no_critical};
    char critical_caption_[64] = {};
    char critical_message_[512] = {};

    std::atomic<bool> closed_{false};
    std::atomic<std::uint64_t> serial_{0};
};

}  // namespace platform::window
