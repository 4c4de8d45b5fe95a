// What the parts of the emulated machine need of each other (platform::machine,
// with the other headers of platform/machine/): included by platform/machine/ and
// by the machine's own tests of those parts (tests/screen), nothing else. The
// read-only view that the window, the benches and the tests take is
// platform/machine_view.h (platform::view); what the headless driver, the benches
// and the tests drive the machine with is platform/driver_hooks.h (platform::driver).
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/driver_hooks.h"
#include "platform/machine_view.h"
#include "platform/runtime.h"
#include "platform/text.h"

namespace platform::machine {

// ---------------------------------------------------------------------------
// The ports that the machine's devices serve, each device in its own file; the
// one table of ports.cpp hands them to read_port, write_port and wait_port.
void write_palette_read_index(int byte);   // &H3C7 (palette.cpp)
void write_palette_write_index(int byte);  // &H3C8
int read_palette_data();                   // &H3C9
void write_palette_data(int byte);         // &H3C9
int read_display_status();                 // &H3DA (display_status.cpp)
int read_keyboard_data();                  // &H60 (keyboard.cpp)
// The retrace signal down and nothing remembered (part of the screen's reset).
void reset_display_status();

// The whole screen in force (pixels or cells, cursors), for line input's Backspace,
// which puts back the screen as it was when the input began.
struct ScreenSnapshot {
    std::vector<std::uint8_t> bytes;
    view::TextCursor cursor;
};
ScreenSnapshot save_screen();
void restore_screen(const ScreenSnapshot& snapshot);

// The cursor that line input shows at the text cursor while it waits.
void show_input_cursor(bool shown);

// ---------------------------------------------------------------------------
// The game thread

// Stops the game thread for good: unwinds it to its top, where every open file is
// closed. Game code has no handlers of its own, so nothing in between catches it.
[[noreturn]] void stop_game();

// The runtime's own operations call this at their start and inside their waits,
// so that a request to end acts at once even when no check follows them.
void stop_if_end_requested();

// The boxes of the error report and of the critical errors (errors.cpp; null:
// every report answered No, and a critical error ends without a box).
runtime::Dialogs* dialogs();

// Shows the box of critical error `number` (platform/errors.h) and ends the
// process at once with exit code 0, from whatever thread and place it is called
// (for a fault of the game thread, from the thread that reports it); the files
// are closed, a rewrite still open discarded.
[[noreturn]] void critical_error(int number);

// True once a critical error has struck (critical_error, or a fault of the game
// thread on its way to it): the game thread runs no more, and it may hold any of
// the runtime's locks for good, as a stack overflow can strike in the middle of
// read_key. The threads beside it then wait for none of them.
bool critical_error_struck();

// The game thread has reached one of its hold points (see HoldObserver).
void reached(driver::HoldPoint point);

// The processor's faults on the game thread, each a critical error
// (critical_errors.cpp): the handler is installed once, as the first game thread
// starts, and a FaultStack lives as long as each game thread runs.
void install_fault_handler();

// For the life of the game thread: its stack's bounds for the handler, and the
// handler's own stack (the one that was in force comes back at the end, for the
// tools that look after their own).
class FaultStack {
public:
    FaultStack();
    ~FaultStack();
    FaultStack(const FaultStack&) = delete;
    FaultStack& operator=(const FaultStack&) = delete;

private:
    stack_t before_{};
    bool installed_ = false;
};

// ---------------------------------------------------------------------------
// Keyboard

// Ends read_key's idle wait at once (a request to end).
void wake_key_wait();
// The game thread has entered delay_seconds: the read_key calls that follow are
// no longer a loop's (see read_key).
void note_delay();

// ---------------------------------------------------------------------------
// Files and names

// An old-style file name ("\" between folders, an optional drive prefix such as
// "C:") as a path of this machine; relative names stay relative to the current
// folder. Gives 0, or the error number of a name that names no file: 64 "Bad file
// name", 68 "Device unavailable" (a drive other than C).
int host_path(const Text& name, std::string& path);

// Closes every open file; raises nothing. On the game thread, or once it has
// stopped.
void close_all_files();

// The new files of the rewrites open at this moment (open_rewrites.cpp), for an
// end of the program that cannot wait for the game thread: note_open_rewrite
// gives the slot of a new file (or -1, when none is free), forget_open_rewrite
// lets it go once the file is put in place or discarded, and
// discard_open_rewrites removes every new file still noted. This last one may run
// on any thread at any moment, the game thread stopped anywhere (in the middle of
// open_file, or holding any lock): it takes no lock and allocates nothing.
int note_open_rewrite(const std::string& new_path);
void forget_open_rewrite(int slot);
void discard_open_rewrites();
void reset_open_rewrites();

// ---------------------------------------------------------------------------
// The parts of reset_machine: the runtime, which reset_runtime resets by its own
// parts, and then the screen as at power-on (runtime::power_on).
void reset_runtime();
void reset_errors();
void reset_game_thread();
void reset_command_line();
void reset_keyboard();
void reset_files();
void reset_clock();
void reset_programs();

}  // namespace platform::machine
