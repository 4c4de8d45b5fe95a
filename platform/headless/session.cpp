// The headless machine: the real runtime with a virtual clock, recorded error
// boxes, and a game thread that takes turns with the test.
//
// The test thread and the game thread never run at once while the test looks at
// the machine: a run_... call hands the turn to the game and waits; the game hands
// it back at the first hold point (inside delay_seconds, at a key wait, at its
// stop) that meets the call's goal, and waits there for the next call. Both sides
// pass the turn under one mutex, so everything either side wrote before passing
// it is seen by the other.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/display.h"
#include "platform/driver_hooks.h"
#include "platform/headless/headless.h"
#include "platform/keyboard_layout.h"
#include "platform/machine_view.h"
#include "platform/platform.h"

namespace platform::headless {

namespace {

Session::State* current_session = nullptr;

// What a session puts in place for the game, one thing after another. When the
// session goes, each is put back in the reverse order; so is what a session that
// could not start had put in place by then.
class Installed {
public:
    Installed() = default;
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
    ~Installed()
    {
        while (!undo_.empty()) {
            undo_.back()();
            undo_.pop_back();
        }
    }

    // Does `install`, and notes `undo` for the end once it is done.
    void put(const std::function<void()>& install, std::function<void()> undo)
    {
        install();
        undo_.push_back(std::move(undo));
    }

private:
    std::vector<std::function<void()>> undo_;
};

}  // namespace

struct Session::State final : runtime::Clock, runtime::Dialogs, driver::HoldObserver {
    enum class Turn { test, game };
    enum class Goal { none, frames, key_wait, end };

    Options options;
    std::filesystem::path folder;
    bool own_folder = false;
    std::filesystem::path folder_before;

    // The virtual process clock: milliseconds since the session began. It moves
    // only when the game sleeps, and then at once.
    std::atomic<std::int64_t> now_ms{0};
    std::atomic<std::int64_t> idle_waits{0};

    std::mutex mutex;
    std::condition_variable turn_passed;
    Turn turn = Turn::test;
    Goal goal = Goal::none;
    int frames_left = 0;
    bool started = false;
    bool ended = false;
    // What the runtime gives as the process's exit code once the game thread has stopped.
    int exit_code = -1;

    std::vector<Report> reports;
    std::atomic<bool> answer_yes{true};
    std::vector<std::string> started_programs;

    // The keys that hold a state, as the keys pressed so far leave them.
    keyboard::Modifiers held;
    bool caps_lock = false;

    // Last, so that it goes first: the machine is put back while the rest stands.
    Installed installed;

    explicit State(Options given) : options(std::move(given)), answer_yes(options.answer_yes) {}

    // --- the clock
    std::int64_t milliseconds() override { return now_ms.load(); }
    std::int64_t time_of_day_ms() override { return (options.time_of_day_ms + now_ms.load()) % runtime::ms_per_day; }
    void sleep_ms(std::int64_t ms) override
    {
        const std::int64_t before = now_ms.load();
        const std::int64_t after = before + (ms > 0 ? ms : 0);
        // The display raises its retrace at every 1/60 s (the first whole
        // millisecond from it on: 17, 34, 50, ...). The sleep stops at the last
        // retrace that it passes, so that the signal rises at its own time and
        // has dropped again when the sleep ends well after it.
        const std::int64_t last_retrace = after * display::retrace_hz / 1000;
        if (last_retrace != before * display::retrace_hz / 1000) {
            now_ms.store((last_retrace * 1000 + display::retrace_hz - 1) / display::retrace_hz);
            display::raise_vertical_retrace();
        }
        now_ms.store(after);
    }
    void yield() override {}
    // Counted, and no virtual time passes: a loop on read_key runs on at once,
    // and each test sees the same turns.
    void idle_ms(std::unique_lock<std::mutex>& /*lock*/, std::condition_variable& /*woken*/,
                 std::int64_t /*ms*/) override
    {
        idle_waits.fetch_add(1);
    }

    // --- the error boxes
    bool ask_to_continue(const runtime::ErrorReport& report) override
    {
        reports.push_back({report.number, report.step_line, report.message});
        return answer_yes.load();
    }
    // The program ends after this box, so that the test sees it only on standard
    // error: its caption and its message on one line.
    void show_critical(const Text& caption, const Text& message) override
    {
        // Written at once and without standard error's lock, which a game thread
        // stopped by a fault may hold.
        char line[256];
        const int length = std::snprintf(line, sizeof line, "%s: %s\n", caption.c_str(), message.c_str());
        if (length > 0) {
            [[maybe_unused]] const ssize_t written =
                write(STDERR_FILENO, line, std::min(static_cast<std::size_t>(length), sizeof line - 1));
        }
    }

    // --- the hold points, on the game thread
    void reached(driver::HoldPoint point) override
    {
        if (!driver::on_game_thread()) {
            return;  // the test thread calling the runtime itself is never held
        }
        std::unique_lock lock(mutex);
        switch (point) {
        case driver::HoldPoint::thread_start: wait_for_turn(lock); break;
        case driver::HoldPoint::delay:
            if (goal == Goal::frames && --frames_left <= 0) {
                hold(lock);
            }
            break;
        case driver::HoldPoint::key_wait:
        case driver::HoldPoint::paused:
            if (goal == Goal::key_wait) {
                hold(lock);
            }
            break;
        case driver::HoldPoint::stopped:
            ended = true;
            goal = Goal::none;
            turn = Turn::test;
            turn_passed.notify_all();
            break;
        }
    }

    void wait_for_turn(std::unique_lock<std::mutex>& lock)
    {
        turn_passed.wait(lock, [this] { return turn == Turn::game; });
    }

    void hold(std::unique_lock<std::mutex>& lock)
    {
        goal = Goal::none;
        turn = Turn::test;
        turn_passed.notify_all();
        wait_for_turn(lock);
    }

    // --- the test's side: hands the turn to the game until it meets the goal.
    void run(Goal wanted, int frames, const char* what)
    {
        if (!started) {
            throw std::logic_error(std::string("headless session: ") + what + " before start()");
        }
        std::unique_lock lock(mutex);
        if (ended) {
            return;
        }
        goal = wanted;
        frames_left = frames;
        turn = Turn::game;
        turn_passed.notify_all();
        const auto limit = std::chrono::duration<double>(options.timeout_seconds);
        if (!turn_passed.wait_for(lock, limit, [this] { return turn == Turn::test; })) {
            throw std::runtime_error(std::string("headless session: the game did not reach its point within ") +
                                     std::to_string(options.timeout_seconds) + " s of real time (" + what + ")");
        }
        if (ended) {
            driver::clear_end_request();
            note_exit_code();
        }
    }

    // The end of the program as the window's front end has it: the runtime waits
    // for the game thread, closes every open file and gives the exit code.
    void note_exit_code()
    {
        if (exit_code < 0) {
            exit_code = runtime::finish();
        }
    }

    // At the end of the session: ends the game thread as closing the window would.
    void end_game()
    {
        if (!started) {
            return;
        }
        runtime::request_end();
        std::unique_lock lock(mutex);
        if (!ended) {
            goal = Goal::end;
            turn = Turn::game;
            turn_passed.notify_all();
            const auto limit = std::chrono::duration<double>(options.timeout_seconds);
            if (!turn_passed.wait_for(lock, limit, [this] { return ended; })) {
                // A game thread that never reaches a check cannot be stopped; the
                // test program cannot go on safely beside it.
                std::fprintf(stderr, "headless session: the game thread did not stop within %.0f s\n",
                             options.timeout_seconds);
                std::_Exit(1);
            }
        }
    }
};

Session::Session(Options options) : state_(std::make_unique<State>(std::move(options)))
{
    if (current_session != nullptr) {
        throw std::logic_error("headless session: only one session exists at a time");
    }
    State& s = *state_;
    Installed& machine = s.installed;

    machine.put([&s] { current_session = &s; }, [] { current_session = nullptr; });
    machine.put(driver::reset_machine, driver::reset_machine);
    machine.put(
        [&s] {
            if (s.options.program_folder.empty()) {
                char folder_template[] = "/tmp/vorpex-session-XXXXXX";
                if (mkdtemp(folder_template) == nullptr) {
                    throw std::runtime_error("headless session: cannot make a program folder");
                }
                s.folder = folder_template;
                s.own_folder = true;
            } else {
                s.folder = std::filesystem::absolute(s.options.program_folder);
                std::filesystem::create_directories(s.folder);
            }
        },
        [&s] {
            if (s.own_folder) {
                std::error_code ignored;
                std::filesystem::remove_all(s.folder, ignored);
            }
        });
    machine.put(
        [&s] {
            s.folder_before = std::filesystem::current_path();
            std::filesystem::current_path(s.folder);
        },
        [&s] {
            std::error_code ignored;
            std::filesystem::current_path(s.folder_before, ignored);
        });
    machine.put([&s] { driver::set_drive_root(s.options.drive_root.empty() ? s.folder : s.options.drive_root); },
                [] { driver::set_drive_root({}); });
    machine.put(
        [&s] {
            // The command line that the game reads leaves out the program's name.
            std::vector<const char*> argv{""};
            for (const std::string& argument : s.options.arguments) {
                argv.push_back(argument.c_str());
            }
            runtime::set_command_line(static_cast<int>(argv.size()), argv.data());
        },
        [] { runtime::set_command_line(0, nullptr); });
    machine.put([&s] { runtime::set_clock(&s); }, [] { runtime::set_clock(nullptr); });
    machine.put([&s] { runtime::set_dialogs(&s); }, [] { runtime::set_dialogs(nullptr); });
    machine.put([&s] { driver::set_hold_observer(&s); }, [] { driver::set_hold_observer(nullptr); });
    machine.put(
        [&s] {
            driver::set_program_starter([&s](const Text& name, const std::string& path) {
                s.started_programs.push_back(name);
                struct stat status{};
                return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
            });
        },
        [] { driver::set_program_starter(nullptr); });
    // The timer's origin on the session's clock; the reset at the end forgets it.
    machine.put(driver::start_timer, [] {});
}

Session::~Session()
{
    // The game ends while everything is still in place; then the state goes, and
    // with it what the session put in place.
    state_->end_game();
    runtime::finish();
}

void Session::start(std::function<void()> routine)
{
    if (state_->started) {
        throw std::logic_error("headless session: start() twice");
    }
    state_->started = true;
    driver::start_game_thread(std::move(routine));
}

void Session::run_frames(int count)
{
    state_->run(State::Goal::frames, count, "run_frames");
}

void Session::run_until_key_wait()
{
    state_->run(State::Goal::key_wait, 0, "run_until_key_wait");
}

void Session::run_until_end()
{
    state_->run(State::Goal::end, 0, "run_until_end");
}

bool Session::call(const std::function<void()>& routine)
{
    const bool returned = driver::run_stoppable(routine);
    if (!returned) {
        state_->ended = true;
        driver::clear_end_request();
        state_->note_exit_code();
    }
    return returned;
}

bool Session::ended() const
{
    return state_->ended;
}

int Session::exit_code() const
{
    return state_->ended ? state_->exit_code : -1;
}

void Session::press(Key key)
{
    const auto code = static_cast<std::uint8_t>(key);
    switch (code) {
    case keyboard::LEFT_SHIFT:
    case keyboard::RIGHT_SHIFT: state_->held.shift = true; break;
    case keyboard::CTRL: state_->held.ctrl = true; break;
    case keyboard::ALT: state_->held.alt = true; break;
    case keyboard::CAPS_LOCK: state_->caps_lock = !state_->caps_lock; break;
    default: break;
    }
    // The driver's keys are the main block's, the keypad's and, where the keypad
    // shares a make code with one, the grey keys: its up arrow is the arrow.
    const bool grey = keyboard::has_grey_key(code);
    const char32_t character = keyboard::character_of(code, grey, state_->held.shift, state_->caps_lock);
    runtime::key_down(code, keyboard::entry_of(code, grey, character, state_->held));
}

void Session::release(Key key)
{
    const auto code = static_cast<std::uint8_t>(key);
    switch (code) {
    case keyboard::LEFT_SHIFT:
    case keyboard::RIGHT_SHIFT: state_->held.shift = false; break;
    case keyboard::CTRL: state_->held.ctrl = false; break;
    case keyboard::ALT: state_->held.alt = false; break;
    default: break;
    }
    runtime::key_up(code);
}

void Session::tap(Key key)
{
    press(key);
    release(key);
}

void Session::key_down(std::uint8_t make_code, const Text& entry)
{
    runtime::key_down(make_code, entry);
}

void Session::key_up(std::uint8_t make_code)
{
    runtime::key_up(make_code);
}

void Session::type(std::string_view text)
{
    for (const char character : text) {
        if (state_->started && !state_->ended && view::keys_waiting() >= runtime::key_queue_capacity) {
            run_until_key_wait();
        }
        std::uint8_t code = 0;
        bool needs_shift = false;
        if (!keyboard::key_that_types(character == '\n' ? '\r' : character, code, needs_shift)) {
            // No key types it: the letter key it is made from, or the A key.
            const std::uint8_t letter =
                keyboard::key_of_character(cp437::code_of(static_cast<std::uint8_t>(character)));
            const std::uint8_t key = letter != 0 ? letter : keyboard::KEY_A;
            runtime::key_down(key, Text(1, character));
            runtime::key_up(key);
            continue;
        }
        const bool add_shift = needs_shift && !state_->held.shift;
        if (add_shift) {
            press(Key::left_shift);
        }
        // The byte comes out as asked, whatever the state of Caps Lock.
        runtime::key_down(code, Text(1, character == '\n' ? '\r' : character));
        runtime::key_up(code);
        if (add_shift) {
            release(Key::left_shift);
        }
    }
}

void Session::pause_key()
{
    runtime::pause_key();
}

void Session::request_end()
{
    runtime::request_end();
}

const std::vector<Report>& Session::reports() const
{
    return state_->reports;
}

void Session::answer_reports(bool yes)
{
    state_->answer_yes.store(yes);
}

const std::vector<std::string>& Session::started_programs() const
{
    return state_->started_programs;
}

std::int64_t Session::elapsed_ms() const
{
    return state_->now_ms.load();
}

std::int64_t Session::idle_waits() const
{
    return state_->idle_waits.load();
}

int Session::screen_mode() const
{
    return view::screen_mode();
}

std::uint8_t Session::pixel(int x, int y) const
{
    return view::pixel(x, y);
}

std::uint8_t Session::cell_char(int row, int column) const
{
    return view::cell_char(row, column);
}

std::uint8_t Session::cell_attribute(int row, int column) const
{
    return view::cell_attribute(row, column);
}

Text Session::text_row(int row) const
{
    Text text;
    for (int column = 1; column <= display::text_columns; ++column) {
        text += static_cast<char>(view::cell_char(row, column));
    }
    return text;
}

Text Session::graphics_text(int row, int column, int length) const
{
    // The glyphs of the 8x8 font by their rows; where two codes share a picture
    // the blank, the printable ASCII characters and then the rest come first.
    static const std::map<std::uint64_t, std::uint8_t> codes_of_glyphs = [] {
        std::map<std::uint64_t, std::uint8_t> codes;
        const auto add = [&codes](int code) {
            const std::uint8_t* glyph = view::font8_glyph(static_cast<std::uint8_t>(code));
            std::uint64_t picture = 0;
            for (int y = 0; y < 8; ++y) {
                picture = picture << 8 | glyph[y];
            }
            codes.emplace(picture, static_cast<std::uint8_t>(code));
        };
        add(' ');
        for (int code = 33; code < 127; ++code) {
            add(code);
        }
        for (int code = 1; code < 256; ++code) {
            add(code);
        }
        return codes;
    }();

    Text text;
    for (int c = column; c < column + length; ++c) {
        std::uint64_t picture = 0;
        for (int y = 0; y < 8; ++y) {
            std::uint8_t bits = 0;
            for (int x = 0; x < 8; ++x) {
                if (view::pixel(8 * (c - 1) + x, 8 * (row - 1) + y) != 0) {
                    bits = static_cast<std::uint8_t>(bits | 0x80 >> x);
                }
            }
            picture = picture << 8 | bits;
        }
        const auto found = codes_of_glyphs.find(picture);
        text += static_cast<char>(found == codes_of_glyphs.end() ? 0 : found->second);
    }
    return text;
}

Session::Rgb Session::palette(int entry) const
{
    // As the palette data port reads them.
    const auto component = view::component_of_intensity;
    const view::Intensity stored = view::palette_intensity(entry);
    return {component(stored.red), component(stored.green), component(stored.blue)};
}

Session::Rgb Session::palette_intensity(int entry) const
{
    const view::Intensity stored = view::palette_intensity(entry);
    return {stored.red, stored.green, stored.blue};
}

const std::filesystem::path& Session::program_folder() const
{
    return state_->folder;
}

}  // namespace platform::headless
