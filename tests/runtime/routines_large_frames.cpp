// Routines of routines.h with large frames, built without stack probes (as a
// library may be; see tests/CMakeLists.txt): each opens its whole frame at once,
// so the first byte it touches on overflowing lies far below the guard page.
#include <cstddef>
#include <cstdint>

#include "platform/steps.h"
#include "tests/runtime/routines.h"

namespace routines {

namespace {

int large_frame_depth = 0;
// Never reached; held where the compiler cannot see it, so that it keeps the recursion.
volatile int large_frame_limit = 1 << 30;

// Bytes of the thread's stack below the caller's frame.
std::size_t stack_left()
{
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return here - stack_low_end();
}

}  // namespace

void recurse_through_large_frames()
{
    // Filled from its lowest byte up: the first touch of a new frame is at its
    // bottom, a whole frame below the caller's.
    volatile unsigned char frame[large_frame_bytes];
    for (std::size_t i = 0; i < large_frame_bytes; ++i) {
        frame[i] = static_cast<unsigned char>(i);
    }
    ENTER_ROUTINE;
    STEP(large_frame_depth = large_frame_depth + 1);
    if (HOLDS(large_frame_depth < large_frame_limit)) {
        STEP(recurse_through_large_frames());
    }
    STEP(marks.push_back(frame[0] + frame[large_frame_bytes - 1]));
}

void open_a_frame_far_below_the_stack()
{
    volatile unsigned char* frame = nullptr;
    STEP(frame = static_cast<volatile unsigned char*>(__builtin_alloca(stack_left() + far_below_bytes)));
    STEP(frame[0] = 1);
    STEP(marks.push_back(frame[0]));
}

}  // namespace routines
