// A machine without a window, for tests: it runs game code on the game thread
// under the real runtime, with a virtual clock that moves only while the game
// waits, types keys as the keyboard delivers them, answers error reports, and
// holds the game thread at chosen points so that a test can look at the screen,
// the palette, the files and the game's own variables.
//
//     headless::Session session;
//     session.start(run_game);
//     session.run_until_key_wait();          // the menu waits for a key
//     session.tap(headless::Key::digit_1);
//     session.run_until_key_wait();          // the instructions wait for Enter
//     session.tap(headless::Key::enter);
//     session.run_until_key_wait();          // the first picture waits for an arrow
//     session.tap(headless::Key::up);
//     session.run_frames(10);                // ten calls of delay_seconds later
//     EXPECT_EQ(session.pixel(100, 50), 1);
//
// While a run_... call has returned, the game thread is held where it stopped
// and the test may read and write anything: the hand-over is synchronised.
// Only one session exists at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime.h"
#include "platform/text.h"

namespace platform::headless {

struct Options {
    // The command line, without the program's name.
    std::vector<std::string> arguments;
    // The current folder at start; empty: a fresh temporary folder, removed at the end.
    std::filesystem::path program_folder;
    // What the drive prefix "C:\" names; empty: the program folder.
    std::filesystem::path drive_root;
    // The wall clock's time of day when the game starts, in ms since midnight
    // (read_timer then reads exactly this, in seconds): noon.
    std::int64_t time_of_day_ms = 12 * 3600 * 1000;
    // Answer to every error report until the test says otherwise: Yes.
    bool answer_yes = true;
    // Real seconds that a run_... call waits for its point before it fails the test.
    double timeout_seconds = 20;
};

// Keys of a US keyboard, with their set-1 make codes, row by row as on the keyboard.
// clang-format off
enum class Key : std::uint8_t {
    escape = 1, digit_1 = 2, digit_2 = 3, digit_3 = 4, digit_4 = 5, digit_5 = 6, digit_6 = 7,
    digit_7 = 8, digit_8 = 9, digit_9 = 10, digit_0 = 11, minus = 12, equals = 13, backspace = 14,
    tab = 15, q = 16, w = 17, e = 18, r = 19, t = 20, y = 21, u = 22, i = 23, o = 24, p = 25,
    enter = 28, ctrl = 29, a = 30, s = 31, d = 32, f = 33, g = 34, h = 35, j = 36, k = 37, l = 38,
    left_bracket = 26, right_bracket = 27, semicolon = 39, apostrophe = 40, grave = 41,
    left_shift = 42, backslash = 43, z = 44, x = 45, c = 46, v = 47, b = 48, n = 49, m = 50, comma = 51,
    period = 52, slash = 53, right_shift = 54, alt = 56, space = 57, caps_lock = 58,
    up = 72, left = 75, right = 77, down = 80,
};
// clang-format on

struct Report {
    int number = 0;
    int step_line = 0;
    Text message;
};

class Session {
public:
    explicit Session(Options options = {});
    // Ends a game thread that still runs (as closing the window would) and puts the
    // machine back as it was found.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs `routine` on the game thread, held until the first run_... call.
    void start(std::function<void()> routine);

    // Lets the game run until it has entered delay_seconds `count` more times (the
    // frame loop calls it once a frame) and holds it inside that call.
    void run_frames(int count = 1);
    // Lets the game run until it waits for a key with the key queue empty (read_key
    // giving the empty text, or line input waiting) and holds it there.
    void run_until_key_wait();
    // Lets the game run until its thread has stopped for good.
    void run_until_end();
    // Each run_... call returns at once, or early, once the game has ended; it
    // throws std::runtime_error when the game does not reach its point within
    // Options::timeout_seconds of real time. Once the game has ended, the test may
    // go on calling the runtime (to read a file, say): the request to end that
    // stopped the game is dropped.

    // Without start(): runs `routine` on the test thread as the game thread would,
    // so that a stop (end_program, No at a report, a started program) ends it
    // there and the session counts as ended. False when it stopped.
    bool call(const std::function<void()>& routine);

    // The game thread has stopped for good: end_program, a started program, No at a
    // report, a request to end.
    bool ended() const;
    // The process's exit code once the game has ended, as the runtime gives it when
    // the game thread has stopped (the window's front end returns it from main);
    // -1 while it runs.
    int exit_code() const;

    // The keyboard. press: make code, then the key-queue entry, as the window gives
    // it for the same key with the Shift, Ctrl, Alt and Caps Lock state that the
    // keys pressed so far leave (the up arrow and its like are the grey keys);
    // release: the break code.
    void press(Key key);
    void release(Key key);
    void tap(Key key);  // press and release
    // Raw keyboard events, as the runtime's keyboard entry point takes them.
    void key_down(std::uint8_t make_code, const Text& entry);
    void key_up(std::uint8_t make_code);
    // Types each byte of `text` as the key that gives it (Shift around capitals and
    // shifted signs; "\r" and "\n" are Enter); a code page 437 byte without a key is
    // delivered as its entry with the make code of the nearest letter key. When 15
    // keys wait in the key queue of a started game, the game first runs until it
    // waits for a key again, so that no key of a long text is lost.
    void type(std::string_view text);
    void pause_key();
    // As closing the window.
    void request_end();

    // Error reports: every report shown so far, and the answer to the next ones.
    // A critical error's box is no report: the process ends after it, as the
    // program does, and the box is written to standard error as "caption:
    // message", where a death test finds it.
    const std::vector<Report>& reports() const;
    void answer_reports(bool yes);

    // The names that run_program was given, as given, whether or not the start
    // succeeded (it succeeds when the named file exists; nothing is really started).
    const std::vector<std::string>& started_programs() const;

    // Virtual milliseconds since the start.
    std::int64_t elapsed_ms() const;
    // The times that read_key let a loop idle, on any thread. On the real clock
    // each lasts up to a millisecond or until the next key; here none takes time.
    std::int64_t idle_waits() const;

    // The machine.
    int screen_mode() const;
    std::uint8_t pixel(int x, int y) const;
    // The text screen's cell at row, column (1-based): character and attribute.
    std::uint8_t cell_char(int row, int column) const;
    std::uint8_t cell_attribute(int row, int column) const;
    // Row `row` of the text screen, all 40 characters.
    Text text_row(int row) const;
    // On the 320x200 screen: the characters printed in the 8x8 cells of text row
    // `row` from `column` on, `length` of them, recognised by their glyphs in the
    // 8x8 font (pixels of colour 0 count as background); a cell that holds no
    // glyph reads as byte 0.
    Text graphics_text(int row, int column, int length) const;
    // A palette entry's components as the palette data port reads them (0..63),
    // and as stored (8-bit intensities).
    struct Rgb {
        int red, green, blue;
        bool operator==(const Rgb&) const = default;
    };
    Rgb palette(int entry) const;
    Rgb palette_intensity(int entry) const;

    const std::filesystem::path& program_folder() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace platform::headless
