/*
 * Draws the report box and the critical box into a frame, and passes their answers between the
 * game thread and the window thread. layout_box places every part from the Box alone, and draw_box
 * and button_at each recompute it, so a click hits what was drawn. BoxDialogs holds each box's
 * state in atomics. The asking thread writes a box, sets its state to up, bumps serial_ and then
 * sleeps until press or close moves the state on. The window thread reads the box through shown
 * and redraws when the serial changes.
 */
#include "platform/window/box.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/machine_view.h"

namespace platform::window {

namespace {

constexpr int caption_height = 20;
constexpr int margin = 16;
constexpr int button_width = 72;
constexpr int button_height = 24;
constexpr int button_gap = 16;
constexpr int smallest_width = 240;

void fill(display::Frame& frame, const Rect& rect, std::uint32_t colour)
{
    // Clips to the frame, so a rect partly off the picture paints only its visible part, and an
    // empty or negative one paints nothing.
    const int x0 = std::max(rect.x, 0);
    const int y0 = std::max(rect.y, 0);
    const int x1 = std::min(rect.x + rect.width, display::frame_width);
    const int y1 = std::min(rect.y + rect.height, display::frame_height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            frame.pixel[y * display::frame_width + x] = colour;
        }
    }
}

void outline(display::Frame& frame, const Rect& rect, int thickness, std::uint32_t colour)
{
    // Top, bottom, left and right bands, each `thickness` wide and laid inside the rect's edge.
    fill(frame, {rect.x, rect.y, rect.width, thickness}, colour);
    fill(frame, {rect.x, rect.y + rect.height - thickness, rect.width, thickness}, colour);
    fill(frame, {rect.x, rect.y, thickness, rect.height}, colour);
    fill(frame, {rect.x + rect.width - thickness, rect.y, thickness, rect.height}, colour);
}

// One line of text in the 8x16 font, its glyphs' set pixels only, cut at `right`.
void draw_text(display::Frame& frame, int x, int y, std::string_view text, int right, std::uint32_t colour)
{
    for (const char ch : text) {
        // A glyph that would cross `right` ends the line whole; no part of it is drawn.
        if (x + glyph_width > right) {
            return;
        }
        const std::uint8_t* glyph = view::font16_glyph(static_cast<std::uint8_t>(ch));
        for (int row = 0; row < glyph_height; ++row) {
            const int py = y + row;
            if (py < 0 || py >= display::frame_height) {
                continue;
            }
            for (int bit = 0; bit < glyph_width; ++bit) {
                const int px = x + bit;
                if ((glyph[row] & (0x80 >> bit)) != 0 && px >= 0 && px < display::frame_width) {
                    frame.pixel[py * display::frame_width + px] = colour;
                }
            }
        }
        x += glyph_width;
    }
}

int text_width(std::string_view text)
{
    return static_cast<int>(text.size()) * glyph_width;
}

}  // namespace

std::vector<Text> split_lines(const Text& text)
{
    // Starts with one empty line, so empty text gives one line and a trailing break adds an empty
    // last one: "a\nb\n" gives a, b and "".
    std::vector<Text> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            lines.emplace_back();
        } else {
            lines.back() += ch;
        }
    }
    return lines;
}

BoxLayout layout_box(const Box& box)
{
    // With Yes and No the buttons span 2*72+16 = 160; a 30-glyph line needs 30*8+32 = 272, so the
    // box is 272 wide.
    const int button_count = box.yes_no ? 2 : 1;
    const int buttons_width = button_count * button_width + (button_count - 1) * button_gap;
    int width = std::max(smallest_width, text_width(box.caption) + 2 * margin);
    for (const auto& line : box.lines) {
        width = std::max(width, text_width(line) + 2 * margin);
    }
    // The cap keeps the box inside the picture; longer lines are then cut by draw_text at the
    // box's right.
    width = std::min(std::max(width, buttons_width + 2 * margin), display::frame_width - 16);
    const int text_height = static_cast<int>(box.lines.size()) * glyph_height;
    // Three lines give 20+16+48+16+24+16 = 140 pixels.
    const int height =
        std::min(caption_height + margin + text_height + margin + button_height + margin, display::frame_height - 16);

    BoxLayout layout;
    // Centred in the picture; the integer halves put an odd leftover pixel on the right and at the
    // bottom.
    layout.outline = {(display::frame_width - width) / 2, (display::frame_height - height) / 2, width, height};
    layout.caption_bar = {layout.outline.x + 1, layout.outline.y + 1, width - 2, caption_height};
    layout.text_x = layout.outline.x + margin;
    layout.text_y = layout.caption_bar.y + caption_height + margin;
    const int buttons_x = layout.outline.x + (width - buttons_width) / 2;
    const int buttons_y = layout.outline.y + height - margin - button_height;
    layout.button_count = button_count;
    for (int i = 0; i < button_count; ++i) {
        layout.buttons[i] = {buttons_x + i * (button_width + button_gap), buttons_y, button_width, button_height};
    }
    return layout;
}

void draw_box(display::Frame& frame, const Box& box)
{
    const BoxLayout layout = layout_box(box);
    const int right = layout.outline.x + layout.outline.width - 4;
    fill(frame, layout.outline, BOX_FACE);
    outline(frame, layout.outline, 1, BOX_BORDER);
    fill(frame, layout.caption_bar, BOX_CAPTION);
    draw_text(frame, layout.caption_bar.x + 6, layout.caption_bar.y + (caption_height - glyph_height) / 2,
              box.caption, right, BOX_CAPTION_TEXT);
    int y = layout.text_y;
    for (const auto& line : box.lines) {
        draw_text(frame, layout.text_x, y, line, right, BOX_TEXT);
        y += glyph_height;
    }
    static constexpr std::string_view yes_no_labels[2] = {"Yes", "No"};
    for (int i = 0; i < layout.button_count; ++i) {
        const Rect& button = layout.buttons[i];
        const std::string_view label = box.yes_no ? yes_no_labels[i] : std::string_view{"OK"};
        // The default button, Yes or OK, has the thicker border, as Enter presses it.
        outline(frame, button, i == 0 ? 2 : 1, BOX_BORDER);
        draw_text(frame, button.x + (button.width - text_width(label)) / 2,
                  button.y + (button.height - glyph_height) / 2, label, button.x + button.width, BOX_TEXT);
    }
}

Button button_at(const Box& box, int x, int y)
{
    const BoxLayout layout = layout_box(box);
    for (int i = 0; i < layout.button_count; ++i) {
        if (layout.buttons[i].contains(x, y)) {
            return box.yes_no ? (i == 0 ? Button::yes : Button::no) : Button::ok;
        }
    }
    return Button::none;
}

Button button_of_key(const Box& box, const Text& entry)
{
    // Entries longer or shorter than one byte press no button.
    if (entry.size() != 1) {
        return Button::none;
    }
    const char key = entry[0];
    if (!box.yes_no) {
        return key == '\r' || key == 27 || key == ' ' ? Button::ok : Button::none;
    }
    if (key == 'y' || key == 'Y' || key == '\r') {
        return Button::yes;
    }
    if (key == 'n' || key == 'N' || key == 27) {
        return Button::no;
    }
    return Button::none;
}

namespace {

// How often the thread that waits inside a box looks whether it has been
// answered: no lock is shared with the threads that answer it.
constexpr auto answer_look = std::chrono::milliseconds(10);

// As much of `text` as `to` holds, ended by a zero byte.
template <std::size_t size>
void keep_text(char (&to)[size], const Text& text)
{
    // Cut to size - 1 bytes to leave room for the zero: a 600-byte message keeps its first 511.
    const std::size_t length = std::min(text.size(), size - 1);
    std::memcpy(to, text.data(), length);
    to[length] = '\0';
}

}  // namespace

bool BoxDialogs::ask_to_continue(const runtime::ErrorReport& report)
{
    // One report at a time: the game thread is the only one that asks. A window
    // thread that began to read the last one while it was up may still read it.
    if (closed_.load()) {
        return false;
    }
    // report_ is a plain Box: it is overwritten only after every reader that is copying the
    // previous one in shown() has finished.
    while (report_readers_.load() != 0) {
        std::this_thread::yield();
    }
    report_ = Box{report.caption, split_lines(report.text), true};
    // The state goes up only once report_ is whole, and serial_ after it, so a window that sees
    // the new serial finds the box.
    report_state_.store(report_up);
    serial_.fetch_add(1);
    int state = report_up;
    // The window thread's press or close moves the state off report_up; closing while the box is
    // up also ends the wait.
    while ((state = report_state_.load()) == report_up && !closed_.load()) {
        std::this_thread::sleep_for(answer_look);
    }
    // Down again, so shown() returns no report and the next ask may write report_.
    report_state_.store(no_report);
    serial_.fetch_add(1);
    // close answers No, and a wait ended by closed_ alone still finds report_up; both give false.
    return state == answered_yes;
}

void BoxDialogs::show_critical(const Text& caption, const Text& message)
{
    // A second critical error (the fault of a game thread that had raised one
    // itself) waits on the box of the first.
    int none = no_critical;
    // Only the first caller moves the state off no_critical and writes the texts; shown() reads
    // them only at up or answered, never mid-write.
    if (!closed_.load() && critical_state_.compare_exchange_strong(none, critical_writing)) {
        keep_text(critical_caption_, caption);
        keep_text(critical_message_, message);
        critical_state_.store(critical_up);
        serial_.fetch_add(1);
    }
    // Every caller, the first and any later one, waits here until OK is pressed or the window
    // closes.
    while (critical_state_.load() != critical_answered && !closed_.load()) {
        std::this_thread::sleep_for(answer_look);
    }
}

std::optional<Box> BoxDialogs::shown() const
{
    // The critical box, once up, stays up until the program ends.
    if (const int critical = critical_state_.load(); critical == critical_up || critical == critical_answered) {
        return Box{critical_caption_, split_lines(critical_message_), false};
    }
    // Counted as a reader before the state is read, so ask_to_continue waits for this copy before
    // writing the next report.
    report_readers_.fetch_add(1);
    std::optional<Box> box;
    if (report_state_.load() == report_up) {
        box = report_;
    }
    report_readers_.fetch_sub(1);
    return box;
}

std::uint64_t BoxDialogs::serial() const
{
    return serial_.load();
}

bool BoxDialogs::press(Button button)
{
    if (const int critical = critical_state_.load(); critical == critical_up || critical == critical_answered) {
        int up = critical_up;
        // Only OK counts, and only once: a second press finds critical_answered and returns false.
        return button == Button::ok && critical_state_.compare_exchange_strong(up, critical_answered);
    }
    if (button != Button::yes && button != Button::no) {
        return false;
    }
    int up = report_up;
    // Fails once the box is down or already answered, so a late or repeated press returns false
    // and leaves serial_ alone.
    if (!report_state_.compare_exchange_strong(up, button == Button::yes ? answered_yes : answered_no)) {
        return false;
    }
    serial_.fetch_add(1);
    return true;
}

void BoxDialogs::close()
{
    closed_.store(true);
    int up = report_up;
    // A report that is up is answered No; the critical state is left alone, and its waiters end on
    // closed_.
    report_state_.compare_exchange_strong(up, answered_no);
    serial_.fetch_add(1);
}

}  // namespace platform::window
