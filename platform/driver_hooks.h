// What drives the machine from outside a program (platform::driver): the headless
// driver, and the benches and tests that run the machine themselves. Starting the
// game thread and holding it at its waits, the clock in force, what run_program
// starts and what "C:" names, taking keys out of the queue, and the reset to the
// machine that a program finds. Neither the game nor the window includes this.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/runtime.h"
#include "platform/text.h"

namespace platform::driver {

// ---------------------------------------------------------------------------
// Back to the machine as a program finds it: no game thread, no request to end,
// no error pending, queues empty, no file open, the timer and the random
// generator at their start, run_program's own way of starting a program and the
// file system's root as the drive; the text screen in force, blank, with the
// default palette and no port watched for writes. Each test session starts here
// and ends here.

void reset_machine();

// ---------------------------------------------------------------------------
// The game thread

// Starts `routine` on the game thread (start_game, and the headless driver).
void start_game_thread(std::function<void()> routine);

// True on the game thread.
bool on_game_thread();

// Runs `routine` on the calling thread as the game thread runs the game: a stop
// ends it there, and every open file is then closed. False when it stopped.
bool run_stoppable(const std::function<void()>& routine);

// Drops the request to end once the game thread has stopped (the headless driver,
// whose test goes on looking at the machine).
void clear_end_request();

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

// ---------------------------------------------------------------------------
// The clock in force (the system clock unless a test installed its own).

runtime::Clock& clock();

// Notes the origin of read_timer: waits until the wall clock's second changes
// (at once when the time of day stands on a whole second) and notes that time of
// day and the process clock. Done at start-up; read_timer does it when not yet done.
void start_timer();

// ---------------------------------------------------------------------------
// The key queue: takes the oldest entry into `entry`, without read_key's turn to
// the other threads and its check for an end; false when none waits.
bool take_key(Text& entry);

// ---------------------------------------------------------------------------
// Files and programs

// What a drive prefix such as "C:" names (the file system's root by default).
void set_drive_root(const std::filesystem::path& root);

// How run_program starts a program (posix_spawn unless a test installed its own):
// the program's name as the game gave it and its path; true when it started.
using ProgramStarter = std::function<bool(const Text& name, const std::string& path)>;
void set_program_starter(ProgramStarter starter);

}  // namespace platform::driver
