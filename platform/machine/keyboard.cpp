// The keyboard as the game sees it: the key queue that read_key empties, the
// scan-code port &H60 beside it, and the Pause key.
//
// The keyboard thread feeds the keys while the game thread reads them; the
// queues are kept under one mutex.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/machine/internal.h"
#include "platform/platform.h"
#include "platform/steps.h"

namespace platform {

namespace {

// The key queue: a ring of 16 two-byte slots, one of which always stays free,
// so it holds at most 15 keys; a key pressed while 15 wait is lost. A slot holds
// a one-byte entry (the key's character) or a two-byte one (0 and the key's code).
constexpr int KEY_SLOTS = runtime::key_queue_capacity + 1;
struct KeySlot {
    std::uint8_t byte[2] = {0, 0};
    std::uint8_t length = 0;
};

// The scan-code queue behind port &H60 (read_keyboard_data).
constexpr std::size_t SCAN_QUEUE_BYTES = 256;
constexpr std::uint8_t SCAN_BEFORE_ANY = 129;

// read_key lets a loop that keeps finding the key queue empty idle (see read_key).
constexpr int EMPTY_READS_BEFORE_IDLE = 3;
constexpr std::int64_t IDLE_MS = 1;

struct Keyboard {
    std::mutex mutex;
    std::array<KeySlot, KEY_SLOTS> ring;
    int head = 0;  // the oldest key
    int tail = 0;  // the next free slot
    std::deque<std::uint8_t> scan_codes;
    std::uint8_t last_scan_read = SCAN_BEFORE_ANY;
    bool paused = false;
    // read_key calls in a row that found the key queue empty, with no key or
    // scan code taken and no delay between them.
    int empty_reads = 0;
    // Notified at every key event, the Pause key and a request to end.
    std::condition_variable woken;
};

Keyboard keyboard;

// The keyboard's lock for a thread beside the game thread: the keyboard thread
// that delivers the keys, and whoever asks the program to end. The game thread
// holds the lock a moment at a time, so this takes it as soon as it is free;
// but a critical error may stop the game thread for good while it holds it (a
// stack overflow in the middle of read_key), and from then on the lock is not
// waited for: the lock comes back not held, and the caller leaves the queues
// alone, as no game will read them again.
std::unique_lock<std::mutex> lock_beside_the_game()
{
    std::unique_lock lock(keyboard.mutex, std::try_to_lock);
    while (!lock.owns_lock() && !machine::critical_error_struck()) {
        std::this_thread::yield();
        lock.try_lock();
    }
    return lock;
}

void queue_scan_code(std::uint8_t code)
{
    // A held key's auto-repeat queues its make code again only once the queue has
    // been emptied or ends in another byte.
    if (!keyboard.scan_codes.empty() && keyboard.scan_codes.back() == code) {
        return;
    }
    if (keyboard.scan_codes.size() == SCAN_QUEUE_BYTES) {
        keyboard.scan_codes.pop_front();
    }
    keyboard.scan_codes.push_back(code);
}

void queue_key(const Text& entry)
{
    if (entry.empty() || entry.size() > 2) {
        return;  // Shift, Ctrl, Alt and the lock keys make no entry
    }
    const int next = (keyboard.tail + 1) % KEY_SLOTS;
    if (next == keyboard.head) {
        return;  // 15 keys wait: this one is lost
    }
    KeySlot& slot = keyboard.ring[static_cast<std::size_t>(keyboard.tail)];
    slot.length = static_cast<std::uint8_t>(entry.size());
    slot.byte[0] = static_cast<std::uint8_t>(entry[0]);
    slot.byte[1] = entry.size() == 2 ? static_cast<std::uint8_t>(entry[1]) : 0;
    keyboard.tail = next;
}

bool take_key_locked(Text& entry)
{
    if (keyboard.head == keyboard.tail) {
        return false;
    }
    const KeySlot& slot = keyboard.ring[static_cast<std::size_t>(keyboard.head)];
    entry.assign(reinterpret_cast<const char*>(slot.byte), slot.length);
    keyboard.head = (keyboard.head + 1) % KEY_SLOTS;
    keyboard.empty_reads = 0;
    return true;
}

// The last look of a read_key call that found no key. The screens that wait for
// a key (the menu, the instructions, the first picture's wait for an arrow key,
// the top-ten table, the disclaimer) call read_key back to back, and a sleep of
// length 0 hands the core to nobody when nothing else wants it: such a loop
// would keep a whole core busy. From the third empty call in a row on, the call
// idles up to a millisecond, until the keyboard's next event, the Pause key or a
// request to end, and takes the key that came. A frame of play calls read_key
// twice between its delays (its pass and the drain at the end of read_keyboard),
// and the wait for the first arrow key takes a scan code in every pass while the
// codes queued on the menu last; neither of them ever idles here.
bool idle_for_key(Text& entry)
{
    std::unique_lock lock(keyboard.mutex);
    if (take_key_locked(entry)) {
        return true;
    }
    if (++keyboard.empty_reads < EMPTY_READS_BEFORE_IDLE || keyboard.paused || view::end_requested()) {
        return false;
    }
    driver::clock().idle_ms(lock, keyboard.woken, IDLE_MS);
    return take_key_locked(entry);
}

}  // namespace

namespace runtime {

void key_down(std::uint8_t make_code, const Text& entry)
{
    const std::unique_lock lock = lock_beside_the_game();
    if (!lock) {
        return;
    }
    if (keyboard.paused) {
        // The key press that ends the pause is dropped on purpose: neither queue sees it.
        keyboard.paused = false;
        return;
    }
    queue_scan_code(make_code);
    queue_key(entry);
    keyboard.woken.notify_all();
}

void key_up(std::uint8_t make_code)
{
    const std::unique_lock lock = lock_beside_the_game();
    if (!lock) {
        return;
    }
    queue_scan_code(static_cast<std::uint8_t>(make_code | 0x80));
    keyboard.woken.notify_all();
}

void pause_key()
{
    {
        const std::unique_lock lock = lock_beside_the_game();
        if (!lock) {
            return;
        }
        keyboard.paused = true;
        keyboard.woken.notify_all();
    }
    event_flag.store(true);
}

}  // namespace runtime

//   &H60  read: the oldest byte of the scan-code queue, up to 256 bytes of set 1
//         codes, which the read takes out: the key's make code at a press, the
//         make code + 128 (bit 7 set) at its release. When the queue is empty the
//         read gives again the byte that the last read gave, 129 before any.
//         Writes do nothing.
int machine::read_keyboard_data()
{
    std::lock_guard lock(keyboard.mutex);
    if (!keyboard.scan_codes.empty()) {
        keyboard.last_scan_read = keyboard.scan_codes.front();
        keyboard.scan_codes.pop_front();
        keyboard.empty_reads = 0;
    }
    return keyboard.last_scan_read;
}

bool driver::take_key(Text& entry)
{
    std::lock_guard lock(keyboard.mutex);
    return take_key_locked(entry);
}

int view::keys_waiting()
{
    std::lock_guard lock(keyboard.mutex);
    return (keyboard.tail - keyboard.head + KEY_SLOTS) % KEY_SLOTS;
}

bool view::paused()
{
    std::lock_guard lock(keyboard.mutex);
    return keyboard.paused;
}

void machine::wake_key_wait()
{
    // Under the lock, so that a wait about to begin cannot miss it.
    if (const std::unique_lock lock = lock_beside_the_game()) {
        keyboard.woken.notify_all();
    }
}

void machine::note_delay()
{
    std::lock_guard lock(keyboard.mutex);
    keyboard.empty_reads = 0;
}

void machine::reset_keyboard()
{
    std::lock_guard lock(keyboard.mutex);
    keyboard.head = 0;
    keyboard.tail = 0;
    keyboard.scan_codes.clear();
    keyboard.last_scan_read = SCAN_BEFORE_ANY;
    keyboard.paused = false;
    keyboard.empty_reads = 0;
}

Text read_key()
{
    if (error_pending()) {
        return {};
    }
    // Gives up the rest of the time slice, so that a loop on read_key leaves the
    // window its turn; it waits for a key only as a loop's idle (idle_for_key).
    driver::clock().yield();
    machine::stop_if_end_requested();
    Text entry;
    if (driver::take_key(entry)) {
        return entry;
    }
    machine::reached(driver::HoldPoint::key_wait);
    machine::stop_if_end_requested();
    if (idle_for_key(entry)) {
        return entry;
    }
    machine::stop_if_end_requested();
    return {};
}

}  // namespace platform
