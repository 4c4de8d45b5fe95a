// The checks between the steps of the game's routines.
//
// Every routine of the game is a sequence of steps, and after each step the
// runtime gets its chance to act whenever its event flag is raised: the Pause key
// holds the game there, a request to end stops the game thread there for good,
// and a pending error is reported there with the line of the step, offering to
// go on with the next step. A routine marks its steps so:
//
//     void run_over_creature()
//     {
//         ENTER_ROUTINE;
//         STEP(erase_creatures());
//         STEP(score = score + 1);
//         if (HOLDS(kills_since_police == 6)) {
//             ...
//
// ENTER_ROUTINE makes a routine that is entered while an error waits for its
// report do nothing. STEP runs one statement and then the check. HOLDS is a
// step that decides whether the steps it guards run: when its own evaluation
// raised the error (an index outside an array), the test counts as holding once
// the player has chosen to go on. With the flag down, a check costs one load.
// (The test's marker is HOLDS, not TEST, which the test framework's macro takes.)
#pragma once

#include <atomic>

namespace platform {

// Raised by a pending error, the Pause key and a request to end.
extern std::atomic<bool> event_flag;

// The check after a step; `step_line` is the step's line in the game's source
// (0 from inside the runtime's own waits). Shows a pending error's report.
void check_events(int step_line);

// True while an error waits for its report.
bool error_pending();

// The check after a test: true when the test holds or when its evaluation raised
// the error that the report has just let pass.
bool check_test(bool holds, int step_line);

inline void after_step(int step_line)
{
    if (event_flag.load(std::memory_order_relaxed)) [[unlikely]] {
        check_events(step_line);
    }
}

inline bool after_test(bool holds, int step_line)
{
    if (event_flag.load(std::memory_order_relaxed)) [[unlikely]] {
        return check_test(holds, step_line);
    }
    return holds;
}

}  // namespace platform

#define ENTER_ROUTINE                      \
    do {                                   \
        if (::platform::error_pending()) { \
            return;                        \
        }                                  \
    } while (0)

#define STEP(...)                         \
    do {                                  \
        __VA_ARGS__;                      \
        ::platform::after_step(__LINE__); \
    } while (0)

#define HOLDS(...) (::platform::after_test(static_cast<bool>(__VA_ARGS__), __LINE__))
