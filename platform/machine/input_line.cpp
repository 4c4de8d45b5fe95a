// Line input: one line edited at the text cursor after the caller's prompt, keys
// taken from the key queue one every 10 ms, until Enter.
#include "platform/machine/internal.h"
#include "platform/platform.h"
#include "platform/steps.h"

namespace platform {

namespace {

constexpr std::size_t MAX_LINE = 255;
constexpr std::int64_t KEY_INTERVAL_MS = 10;
constexpr char ENTER = 13;
constexpr char BACKSPACE = 8;
constexpr char TAB = 9;
constexpr char BELL = 7;

bool ignored_code(unsigned char code)
{
    return code == 10 || code == 11 || code == 12 || (code >= 28 && code <= 31);
}

// The line that line input edits, with the rules of the old runtime for quotes
// and commas: a line that begins with a double quote takes everything up to the
// next one (commas too) and nothing after it; elsewhere a comma is refused.
struct Line {
    Text typed;

    bool quoted() const { return !typed.empty() && typed.front() == '"'; }
    bool closed() const { return quoted() && typed.find('"', 1) != Text::npos; }

    bool accepts(char byte) const
    {
        if (typed.size() >= MAX_LINE || closed()) {
            return false;
        }
        return byte != ',' || quoted();
    }

    Text value() const
    {
        if (!quoted()) {
            return typed;
        }
        const std::size_t closing = typed.find('"', 1);
        return typed.substr(1, closing == Text::npos ? Text::npos : closing - 1);
    }
};

void add(Line& line, char byte)
{
    if (line.accepts(byte)) {
        line.typed += byte;
        print_text(Text(1, byte), false);
    }
}

}  // namespace

void input_line(Text& variable, bool line_end)
{
    if (error_pending()) {
        return;
    }
    machine::stop_if_end_requested();

    // Backspace puts back the screen as it was when the input began and prints
    // the rest of the line again.
    const machine::ScreenSnapshot before = machine::save_screen();
    Line line;
    machine::show_input_cursor(true);
    for (;;) {
        Text key;
        if (!driver::take_key(key)) {
            machine::reached(driver::HoldPoint::key_wait);
        } else if (key.size() == 1) {
            const char byte = key[0];
            const auto code = static_cast<unsigned char>(byte);
            if (byte == ENTER) {
                break;
            }
            if (byte == BACKSPACE) {
                if (!line.typed.empty()) {
                    line.typed.pop_back();
                    machine::restore_screen(before);
                    print_text(line.typed, false);
                }
            } else if (byte == TAB) {
                do {
                    add(line, ' ');
                } while (line.typed.size() % 8 != 0 && line.accepts(' '));
            } else if (byte == BELL) {
                print_text(key, false);
            } else if (!ignored_code(code)) {
                add(line, byte);
            }
            machine::show_input_cursor(true);
        }
        // Keys that the queue delivers as two bytes (arrows and the like) are ignored.
        if (view::end_requested()) {
            machine::show_input_cursor(false);
            machine::stop_game();
        }
        driver::clock().sleep_ms(KEY_INTERVAL_MS);
    }
    machine::show_input_cursor(false);
    variable = line.value();
    if (line_end) {
        print_text(Text{}, true);
    }
}

}  // namespace platform
