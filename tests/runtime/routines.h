// Small routines written as the game writes its own: steps marked with the
// macros of steps.h, over shared state, so that the tests can watch the checks
// between the steps act.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/text.h"

namespace routines {

// The marks that the routines' steps leave, in order.
extern std::vector<int> marks;
// Line input's result in read_a_line.
extern platform::Text typed_line;

// Steps 1, a step raising error 53, 2, 3.
void raise_then_go_on();
extern const int raising_line;

// A test (HOLDS) on an array element out of range (index 20 of 1..6): the guarded steps
// leave 10 and 11; then 12 after the if.
void test_that_raises();
extern const int test_line;

// A test that simply fails: nothing guarded runs; 12 after the if.
void test_that_fails();

// Marks 1 if it did anything at all.
void entered_routine();

// Marks each pass (1, 2, 3, ...) and then waits 0.02 s, without end.
void frame_loop();

// Reads keys until Enter and marks each key's first byte (0 for an extended key).
void read_keys_until_enter();

// Prints "NIMESI:" and reads a line into typed_line; then marks 1.
void read_a_line();

// Divides by a zero held in a variable.
void divide_by_zero();

// Calls itself without end, each call holding a block of its own on the stack
// that it uses after the call returns.
void recurse_without_end();

// Built without stack probes (routines_large_frames.cpp): the same through a
// frame of 64 KB that it fills from its lowest byte up; and a frame that reaches
// 4 MB below the end of the stack, farther than any frame that the runtime looks
// for there, whose lowest byte it writes first, so that only the stack pointer
// shows the overflow.
inline constexpr std::size_t large_frame_bytes = 64 * 1024;
inline constexpr std::size_t far_below_bytes = 4 * 1024 * 1024;
void recurse_through_large_frames();
void open_a_frame_far_below_the_stack();

// Writes through a null pointer; raises SIGSEGV and SIGFPE as kill would send them.
void write_through_null();
void send_segmentation_fault();
void send_arithmetic_fault();

// The lowest address of the calling thread's stack; 0 where it cannot be known.
std::uintptr_t stack_low_end();
// A stray write: a byte just below the end of the stack (in its guard page),
// with the stack pointer well inside the stack.
void write_just_below_the_stack();
#if defined(__x86_64__)
// A push with the stack pointer at the very end of the stack: the push faults
// just below it, before it moves the stack pointer.
void push_at_the_stacks_low_end();
#endif

}  // namespace routines
