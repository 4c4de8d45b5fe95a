// The routines of routines.h.
#include "tests/runtime/routines.h"

#include <pthread.h>

#include <climits>
#include <csignal>

#include "platform/arrays.h"
#include "platform/platform.h"
#include "platform/steps.h"

namespace routines {

// Each step's mark is appended here in the order the steps run; the tests clear it before starting
// a routine.
std::vector<int> marks;
platform::Text typed_line;

namespace {

struct Slot {
    int x = 0;
};
// Valid indexes are 1 to 6, so index_of_slot (20) reads out of range in test_that_raises.
platform::Array<Slot, 1, 6> slots;
int index_of_slot = 20;
// Counts the nesting of recurse_without_end; it is never reset here.
int recursion_depth = 0;
// Never reached; held where the compiler cannot see it, so that it keeps the recursion.
volatile int recursion_limit = INT_MAX;

void mark(int value)
{
    marks.push_back(value);
}

}  // namespace

void raise_then_go_on()
{
    ENTER_ROUTINE;
    STEP(mark(1));
    STEP(platform::raise_error(53));
    STEP(mark(2));
    STEP(mark(3));
}
// 45 - 4 gives the line of the step that raises error 53.
const int raising_line = __LINE__ - 4;

void test_that_raises()
{
    ENTER_ROUTINE;
    if (HOLDS(slots(index_of_slot).x == 5)) {
        STEP(mark(10));
        STEP(mark(11));
    }
    STEP(mark(12));
}
// 56 - 6 gives the line of the HOLDS test.
const int test_line = __LINE__ - 6;

void test_that_fails()
{
    ENTER_ROUTINE;
    if (HOLDS(slots(1).x == 5)) {
        STEP(mark(10));
    }
    STEP(mark(12));
}

void entered_routine()
{
    ENTER_ROUTINE;
    STEP(mark(1));
}

void frame_loop()
{
    ENTER_ROUTINE;
    for (int pass = 1;; ++pass) {
        STEP(mark(pass));
        STEP(platform::delay_seconds(0.02));
    }
}

void read_keys_until_enter()
{
    ENTER_ROUTINE;
    platform::Text key;
    do {
        // The cast keeps bytes above 127 from marking as negative numbers.
        STEP(key = platform::read_key());
        if (HOLDS(!key.empty())) {
            STEP(mark(static_cast<unsigned char>(key[0])));
        }
    } while (HOLDS(key != platform::char_string(13)));
}

void read_a_line()
{
    ENTER_ROUTINE;
    STEP(platform::print_text("NIMESI:", false));
    STEP(platform::input_line(typed_line, true));
    STEP(mark(1));
}

__attribute__((no_sanitize("undefined"))) void divide_by_zero()
{
    // Being volatile, the zero cannot be folded at compile time, so the division runs and traps at
    // run time.
    volatile int zero = 0;
    volatile int quotient = 0;
    STEP(quotient = 100 / zero);
    STEP(mark(quotient));
}

void recurse_without_end()
{
    volatile char frame[1024];
    // The block is written before the call and read after it returns, so every frame keeps it on
    // the stack.
    frame[0] = 1;
    ENTER_ROUTINE;
    STEP(recursion_depth = recursion_depth + 1);
    if (HOLDS(recursion_depth < recursion_limit)) {
        STEP(recurse_without_end());
    }
    STEP(mark(frame[0]));
}

__attribute__((no_sanitize("undefined"))) void write_through_null()
{
    volatile int* volatile nowhere = nullptr;
    STEP(*nowhere = 1);
    STEP(mark(1));
}

void send_segmentation_fault()
{
    STEP(raise(SIGSEGV));
    STEP(mark(1));
}

void send_arithmetic_fault()
{
    STEP(raise(SIGFPE));
    STEP(mark(1));
}

std::uintptr_t stack_low_end()
{
    pthread_attr_t attributes;
    void* low = nullptr;
    std::size_t size = 0;
    // If the thread's attributes cannot be read, the result is 0.
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) {
        return 0;
    }
    pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
    return reinterpret_cast<std::uintptr_t>(low);
}

__attribute__((no_sanitize("address", "thread", "undefined"))) void write_just_below_the_stack()
{
    // Eight bytes below the lowest stack address, while this frame sits well above it.
    volatile char* const below = reinterpret_cast<volatile char*>(stack_low_end() - 8);
    STEP(*below = 1);
    STEP(mark(1));
}

#if defined(__x86_64__)
void push_at_the_stacks_low_end()
{
    // Setting rsp to the stack's lowest address makes the push write the 8 bytes just below it.
    const std::uintptr_t low = stack_low_end();
    // Never returns: the stack pointer is not given back.
    asm volatile("mov %0, %%rsp\n\tpush %%rax" : : "r"(low) : "memory");
    __builtin_unreachable();
}
#endif

}  // namespace routines
