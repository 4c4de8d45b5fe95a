// The rewrites open at this moment, by the names of their new files. A program
// that ends where the game thread cannot be unwound (a critical error, which
// may stop the game thread in the middle of open_file, or a request to end that
// the game thread does not reach in time) must still take back what a rewrite
// has begun, from another thread: so the names are kept in a fixed table that
// any thread may read at any moment, without a lock and without memory of its own.
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

#include "platform/machine/internal.h"

namespace platform::machine {

namespace {

// A slot is free, being filled (by the game thread), noted, or taken by the
// thread that ends the program, which removes its file; the game thread then
// leaves it alone.
enum SlotState : int { free_slot, filling, noted, taken };

struct OpenRewrite {
    std::atomic<int> state{free_slot};
    char new_path[PATH_MAX] = {};
};

// More than the game ever has open at once: it rewrites one file at a time.
constexpr int open_rewrite_slots = 16;
OpenRewrite open_rewrites[open_rewrite_slots];

}  // namespace

int note_open_rewrite(const std::string& new_path)
{
    if (new_path.size() >= PATH_MAX) {
        return -1;
    }
    for (int slot = 0; slot < open_rewrite_slots; ++slot) {
        int expected = free_slot;
        OpenRewrite& rewrite = open_rewrites[slot];
        if (rewrite.state.compare_exchange_strong(expected, filling, std::memory_order_acquire)) {
            std::memcpy(rewrite.new_path, new_path.c_str(), new_path.size() + 1);
            rewrite.state.store(noted, std::memory_order_release);
            return slot;
        }
    }
    return -1;  // the file is then left behind by such an end, as by a killed program
}

void forget_open_rewrite(int slot)
{
    if (slot < 0 || slot >= open_rewrite_slots) {
        return;
    }
    // A slot already taken by the end of the program stays as it is.
    int expected = noted;
    open_rewrites[slot].state.compare_exchange_strong(expected, free_slot, std::memory_order_acq_rel);
}

void discard_open_rewrites()
{
    for (OpenRewrite& rewrite : open_rewrites) {
        int expected = noted;
        if (rewrite.state.compare_exchange_strong(expected, taken, std::memory_order_acq_rel)) {
            unlink(rewrite.new_path);
        }
    }
}

void reset_open_rewrites()
{
    for (OpenRewrite& rewrite : open_rewrites) {
        rewrite.state.store(free_slot);
    }
}

}  // namespace platform::machine
