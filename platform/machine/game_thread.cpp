// The game thread: how it starts, how it stops for good, and what the runtime
// does when it has stopped.
//
// The game runs on a thread of its own. It stops at a request to end (the window
// closed), at end_program, at a started program and at No in an error report:
// the stop unwinds the thread to its top, where every open file is closed, and
// the process then ends with exit code 0. A critical error ends the process at
// once instead (critical_errors.cpp).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

#include "platform/errors.h"
#include "platform/machine/internal.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/steps.h"

namespace platform {

namespace {

// Thrown by stop_game and caught only at the top of the game thread.
struct GameStop {};

std::atomic<driver::HoldObserver*> hold_observer{nullptr};

std::atomic<bool> end_request{false};
// When the first request to end came, on the steady clock (0: none has come).
std::atomic<std::int64_t> end_requested_at_ns{0};
std::atomic<bool> stopped{false};
std::atomic<std::thread::id> game_thread_id{};

std::mutex thread_mutex;
std::thread game_thread;

void run_guarded(std::function<void()>& routine)
{
    try {
        routine();
        // The game's main routine never returns; when a routine does, the program ends.
        runtime::request_end();
    } catch (const GameStop&) {
    } catch (const std::bad_alloc&) {
        machine::critical_error(ERROR_OUT_OF_MEMORY);
    }
}

void game_thread_main(std::function<void()> routine)
{
    game_thread_id.store(std::this_thread::get_id());
    {
        const machine::FaultStack fault_stack_in_force;
        machine::reached(driver::HoldPoint::thread_start);
        run_guarded(routine);
    }
    machine::close_all_files();
    stopped.store(true);
    machine::reached(driver::HoldPoint::stopped);
}

// How long after the request to end the program waits for the game thread to
// stop at its next check: its waits look at the request every 10 ms, so a thread
// that has not stopped within this is held where none of them runs.
constexpr std::chrono::milliseconds end_grace{1000};

std::int64_t steady_now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// True once the game thread has stopped (or when there is none), by the end of
// the grace that began with the request to end (or now, without one).
bool stopped_in_grace()
{
    {
        std::lock_guard lock(thread_mutex);
        if (!game_thread.joinable() || game_thread.get_id() == std::this_thread::get_id()) {
            return true;
        }
    }
    const std::int64_t requested_at = end_requested_at_ns.load();
    const auto from = std::chrono::steady_clock::time_point(
        std::chrono::nanoseconds(requested_at != 0 ? requested_at : steady_now_ns()));
    const auto until = from + end_grace;
    while (!stopped.load()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void join_game_thread()
{
    std::lock_guard lock(thread_mutex);
    if (game_thread.joinable() && game_thread.get_id() != std::this_thread::get_id()) {
        game_thread.join();
    }
}

}  // namespace

void driver::start_game_thread(std::function<void()> routine)
{
    join_game_thread();
    machine::install_fault_handler();
    stopped.store(false);
    std::lock_guard lock(thread_mutex);
    game_thread = std::thread(game_thread_main, std::move(routine));
}

bool driver::on_game_thread()
{
    return std::this_thread::get_id() == game_thread_id.load();
}

bool driver::run_stoppable(const std::function<void()>& routine)
{
    try {
        routine();
        return true;
    } catch (const GameStop&) {
        machine::close_all_files();
        return false;
    }
}

void machine::stop_game()
{
    throw GameStop{};
}

bool view::end_requested()
{
    return end_request.load();
}

void driver::clear_end_request()
{
    end_request.store(false);
    end_requested_at_ns.store(0);
}

void machine::stop_if_end_requested()
{
    if (end_request.load()) {
        stop_game();
    }
}

void driver::set_hold_observer(HoldObserver* observer)
{
    hold_observer.store(observer);
}

void machine::reached(driver::HoldPoint point)
{
    if (driver::HoldObserver* observer = hold_observer.load()) {
        observer->reached(point);
    }
}

void machine::reset_game_thread()
{
    join_game_thread();
    end_request.store(false);
    end_requested_at_ns.store(0);
    stopped.store(false);
    game_thread_id.store(std::thread::id{});
}

namespace runtime {

void start_game(void (*routine)())
{
    driver::start_timer();
    driver::start_game_thread(routine);
}

void request_end()
{
    // Whatever the game thread holds, this is not held up by it (the keyboard's
    // lock is waited for only while the game thread can let it go), and the
    // grace of the end counts from here.
    std::int64_t none = 0;
    end_requested_at_ns.compare_exchange_strong(none, steady_now_ns());
    end_request.store(true);
    event_flag.store(true);
    machine::wake_key_wait();
}

bool game_stopped()
{
    return stopped.load();
}

int finish()
{
    if (!stopped_in_grace()) {
        // The game thread is held where no check reaches it: in a call of the
        // system that does not return (a read of a disk that no longer answers),
        // or stopped by a critical error whose box is still up. The program ends
        // without it. What a rewrite has begun is taken back, so the old file
        // stays whole; the system closes the rest.
        machine::discard_open_rewrites();
        std::_Exit(0);
    }
    join_game_thread();
    machine::close_all_files();
    return 0;
}

}  // namespace runtime

void end_program()
{
    runtime::request_end();
    machine::stop_game();
}

}  // namespace platform
