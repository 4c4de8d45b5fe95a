// Starting and ending the game thread, and the seams through which a front end
// (the window, or the tests' headless driver) serves the runtime: the keyboard,
// the boxes that report errors, and the clock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/text.h"

namespace platform::runtime {

// ---------------------------------------------------------------------------
// The boxes of the error report, shown by the front end.

struct ErrorReport {
    int number = 0;     // the error number
    int step_line = 0;  // the failing step's line in the game's source
    Text message;       // "Subscript out of range", or "Unprintable error"
    Text caption;       // "Unhandled Error #9"
    Text text;          // "Line:" number, line break, message, line break, "Continue?"
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shown on the game thread's behalf; blocks it until answered. Yes is true.
    virtual bool ask_to_continue(const ErrorReport& report) = 0;
    // A box with OK alone; the program ends after it. Called on the game thread,
    // or for a fault of the game thread on the thread that reports it, while the
    // game thread stands wherever the fault stopped it (inside ask_to_continue
    // too): it must wait for nothing that the game thread may hold, and should
    // take no memory.
    virtual void show_critical(const Text& caption, const Text& message) = 0;
};

// Without dialogs every report is answered No.
void set_dialogs(Dialogs* dialogs);

// ---------------------------------------------------------------------------
// The clock: real time in the program, virtual time in tests.

// A day's milliseconds: the time of day runs from 0 at midnight to this, and
// begins again.
inline constexpr std::int64_t ms_per_day = 86'400'000;

class Clock {
public:
    virtual ~Clock() = default;
    // The process clock in milliseconds, from any start.
    virtual std::int64_t milliseconds() = 0;
    // The same clock in microseconds, for what lasts about a millisecond (the
    // display's retrace signal); a clock of whole milliseconds gives them as they are.
    virtual std::int64_t microseconds() { return milliseconds() * 1000; }
    // Local time of day in milliseconds since midnight.
    virtual std::int64_t time_of_day_ms() = 0;
    virtual void sleep_ms(std::int64_t ms) = 0;
    // Gives up the rest of the thread's time slice.
    virtual void yield() = 0;
    // Lets the calling thread idle on `woken` for at most `ms` milliseconds. The
    // thread holds `lock`, which the wait lets go meanwhile; the wait may end
    // early, when `woken` is notified or for no reason at all. read_key idles here
    // in a loop that keeps finding the key queue empty.
    virtual void idle_ms(std::unique_lock<std::mutex>& lock, std::condition_variable& woken, std::int64_t ms) = 0;
};

// nullptr restores the system clock.
void set_clock(Clock* clock);

// ---------------------------------------------------------------------------
// The keyboard, as it delivers keys: at a press and at every auto-repeat the
// key's set-1 make code and then its key-queue entry (one byte for a key with a
// character, 0 and the key's code for one without, or empty for Shift, Ctrl, Alt
// and the lock keys); at a release the make code + 128.

// The key queue holds this many keys at most; a key pressed while they wait is lost.
inline constexpr int key_queue_capacity = 15;

void key_down(std::uint8_t make_code, const Text& entry);
void key_up(std::uint8_t make_code);
// The Pause key: it holds the game at its next check until the next key press.
void pause_key();

// ---------------------------------------------------------------------------
// Starting and ending

// Switches the machine on: the text screen in force, blank, with its palette,
// the ports at rest and none watched. Whatever starts the machine calls it first
// (the window, the benches).
void power_on();
// Makes the folder of the running executable the current folder.
void enter_program_folder();
// The arguments after the program's name, for command_line.
void set_command_line(int argc, const char* const* argv);
// Starts `routine` on the game thread.
void start_game(void (*routine)());
// The window was closed, or Ctrl+Break: the game thread stops at its next check.
// It waits for nothing that the game thread may hold.
void request_end();
// True once the game thread has stopped for good (end_program, a started program,
// No at a report, a request to end).
bool game_stopped();
// Waits until the game thread has stopped, closes every open file and gives the
// exit code of the process. A game thread that has not stopped within a second
// of the first request to end is held where no check reaches it: the process
// then ends at once with exit code 0, the new file of a rewrite still open removed.
int finish();

}  // namespace platform::runtime
