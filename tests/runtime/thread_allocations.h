// The allocations of the runtime's test program, counted by the thread that
// makes them (thread_allocations.cpp replaces operator new and delete).
#pragma once

namespace runtime_test {

// How many times the calling thread has taken memory through operator new.
int allocations_on_this_thread();

}  // namespace runtime_test
