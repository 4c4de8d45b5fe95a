// What the runtime's own parts (the game thread, its checks, the keyboard, the
// files, the clock) and the headless driver need of each other.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/runtime.h"
#include "platform/text.h"

namespace platform::internal {

// ---------------------------------------------------------------------------
// The game thread

// Starts `routine` on the game thread (start_game, and the headless driver).
void start_game_thread(std::function<void()> routine);

// True on the game thread.
bool on_game_thread();

// Stops the game thread for good: unwinds it to its top, where every open file is
// closed. Game code has no handlers of its own, so nothing in between catches it.
[[noreturn]] void stop_game();

// Runs `routine` on the calling thread as the game thread runs the game: a stop
// ends it there, and every open file is then closed. False when it stopped.
bool run_stoppable(const std::function<void()>& routine);

// True once a request to end has been raised (the window closed, end_program, No
// at a report, a started program).
bool end_requested();

// Drops the request to end once the game thread has stopped (the headless driver,
// whose test goes on looking at the machine).
void clear_end_request();

// The runtime's own operations call this at their start and inside their waits,
// so that a request to end acts at once even when no check follows them.
void stop_if_end_requested();

// The boxes of the error report (null: every report answered No).
runtime::Dialogs* dialogs();

// Shows the box of critical error `number` (platform/errors.h) and ends the
// process at once with exit code 0, from whatever thread and place it is called
// (for a fault of the game thread, from the thread that reports it); the files
// are closed, a rewrite still open discarded.
[[noreturn]] void critical_error(int number);

// ---------------------------------------------------------------------------
// The places where the game thread waits, for the headless driver, which may hold
// the thread there until the test has looked at the machine.

enum class HoldPoint {
    thread_start,  // the game thread has begun, before the routine runs
    delay,         // delay_seconds was entered
    key_wait,      // read_key found no key, or line input waits for one
    paused,        // the Pause key holds the game in its check
    stopped,       // the game thread has stopped for good
};

class HoldObserver {
public:
    virtual ~HoldObserver() = default;
    // Called on the thread that reached the point.
    virtual void reached(HoldPoint point) = 0;
};

void set_hold_observer(HoldObserver* observer);
void reached(HoldPoint point);

// ---------------------------------------------------------------------------
// The clock in force (the system clock unless a test installed its own).

runtime::Clock& clock();

// Notes the origin of read_timer: waits until the wall clock's second changes
// (at once when the time of day stands on a whole second) and notes that time of
// day and the process clock. Done at start-up; read_timer does it when not yet done.
void start_timer();

// ---------------------------------------------------------------------------
// Keyboard and display status

// The key queue: takes the oldest entry into `entry`; false when none waits.
bool take_key(Text& entry);
// Number of keys that wait in the key queue.
int keys_waiting();
bool paused();
// Ends read_key's idle wait at once (a request to end).
void wake_key_wait();
// The game thread has entered delay_seconds: the read_key calls that follow are
// no longer a loop's (see read_key).
void note_delay();

// ---------------------------------------------------------------------------
// Files and names

// What a drive prefix such as "C:" names (the file system's root by default).
void set_drive_root(const std::filesystem::path& root);

// An old-style file name ("\" between folders, an optional drive prefix such as
// "C:") as a path of this machine; relative names stay relative to the current
// folder. Gives 0, or the error number of a name that names no file: 64 "Bad file
// name", 68 "Device unavailable" (a drive other than C).
int host_path(const Text& name, std::string& path);

// Closes every open file; raises nothing.
void close_all_files();

// How run_program starts a program (posix_spawn unless a test installed its own):
// the program's name as the game gave it and its path; true when it started.
using ProgramStarter = std::function<bool(const Text& name, const std::string& path)>;
void set_program_starter(ProgramStarter starter);

// ---------------------------------------------------------------------------
// Parts of the runtime's reset (reset_runtime calls them all).

void reset_errors();
void reset_game_thread();
void reset_keyboard();
void reset_files();
void reset_clock();
void reset_programs();

}  // namespace platform::internal
