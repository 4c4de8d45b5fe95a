// The game thread: how it starts, how it stops for good, and what the runtime
// does when it has stopped.
//
// The game runs on a thread of its own. It stops at a request to end (the window
// closed), at end_program, at a started program, at No in an error report and
// after a critical error's box: the stop unwinds the thread to its top, where
// every open file is closed. The process then ends with exit code 0.
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <csetjmp>
#include <csignal>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "platform/machine/internal.h"
#include "platform/machine/runtime_internal.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/steps.h"

namespace platform {

namespace {

// Thrown by stop_game and caught only at the top of the game thread.
struct GameStop {};

std::atomic<runtime::Dialogs*> installed_dialogs{nullptr};
std::atomic<internal::HoldObserver*> hold_observer{nullptr};

std::atomic<bool> end_request{false};
std::atomic<bool> stopped{false};
std::atomic<std::thread::id> game_thread_id{};

std::mutex thread_mutex;
std::thread game_thread;

Text arguments_line;

// An integer division by zero on the game thread arrives as SIGFPE; the handler
// goes back to the top of the thread, which shows the critical error's box.
sigjmp_buf arithmetic_fault_jump;
thread_local volatile std::sig_atomic_t arithmetic_fault_armed = 0;

extern "C" void on_arithmetic_fault(int signal_number)
{
    if (arithmetic_fault_armed != 0) {
        arithmetic_fault_armed = 0;
        siglongjmp(arithmetic_fault_jump, 1);
    }
    // Not the game's fault: the default action ends the process.
    std::signal(signal_number, SIG_DFL);
}

void install_arithmetic_fault_handler()
{
    struct sigaction action {};
    action.sa_handler = on_arithmetic_fault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER;
    sigaction(SIGFPE, &action, nullptr);
}

void stop_quietly(void (*show)())
{
    try {
        show();
    } catch (const GameStop&) {
    }
}

void run_guarded(std::function<void()>& routine)
{
    if (sigsetjmp(arithmetic_fault_jump, 1) != 0) {
        stop_quietly([] { internal::critical_error("Critical Error", "Division by zero"); });
        return;
    }
    arithmetic_fault_armed = 1;
    try {
        routine();
        // The game's main routine never returns; when a routine does, the program ends.
        runtime::request_end();
    } catch (const GameStop&) {
    } catch (const std::bad_alloc&) {
        arithmetic_fault_armed = 0;
        stop_quietly([] { internal::critical_error("Critical Error #1", "Out of memory"); });
    }
    arithmetic_fault_armed = 0;
}

void game_thread_main(std::function<void()> routine)
{
    game_thread_id.store(std::this_thread::get_id());
    internal::reached(internal::HoldPoint::thread_start);
    run_guarded(routine);
    internal::close_all_files();
    stopped.store(true);
    internal::reached(internal::HoldPoint::stopped);
}

void join_game_thread()
{
    std::lock_guard lock(thread_mutex);
    if (game_thread.joinable() && game_thread.get_id() != std::this_thread::get_id()) {
        game_thread.join();
    }
}

}  // namespace

namespace internal {

void start_game_thread(std::function<void()> routine)
{
    join_game_thread();
    install_arithmetic_fault_handler();
    stopped.store(false);
    std::lock_guard lock(thread_mutex);
    game_thread = std::thread(game_thread_main, std::move(routine));
}

bool on_game_thread()
{
    return std::this_thread::get_id() == game_thread_id.load();
}

bool run_stoppable(const std::function<void()>& routine)
{
    try {
        routine();
        return true;
    } catch (const GameStop&) {
        close_all_files();
        return false;
    }
}

void stop_game()
{
    throw GameStop{};
}

bool end_requested()
{
    return end_request.load();
}

void clear_end_request()
{
    end_request.store(false);
}

void stop_if_end_requested()
{
    if (end_request.load()) {
        stop_game();
    }
}

runtime::Dialogs* dialogs()
{
    return installed_dialogs.load();
}

void critical_error(const Text& caption, const Text& message)
{
    if (runtime::Dialogs* boxes = dialogs()) {
        boxes->show_critical(caption, message);
    }
    runtime::request_end();
    stop_game();
}

void set_hold_observer(HoldObserver* observer)
{
    hold_observer.store(observer);
}

void reached(HoldPoint point)
{
    if (HoldObserver* observer = hold_observer.load()) {
        observer->reached(point);
    }
}

void reset_game_thread()
{
    join_game_thread();
    end_request.store(false);
    stopped.store(false);
    game_thread_id.store(std::thread::id{});
    arguments_line.clear();
}

void reset_runtime()
{
    reset_game_thread();
    reset_errors();
    reset_keyboard();
    reset_files();
    reset_clock();
    reset_programs();
}

}  // namespace internal

namespace runtime {

void set_dialogs(Dialogs* dialogs)
{
    installed_dialogs.store(dialogs);
}

void enter_program_folder()
{
    char path[PATH_MAX + 1];
    const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0) {
        return;
    }
    std::string executable(path, static_cast<std::size_t>(length));
    const std::size_t slash = executable.rfind('/');
    if (slash == std::string::npos) {
        return;
    }
    const std::string folder = slash == 0 ? "/" : executable.substr(0, slash);
    if (chdir(folder.c_str()) != 0) {
        return;  // the game then finds its files where it was started
    }
}

void set_command_line(int argc, const char* const* argv)
{
    arguments_line.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            arguments_line += ' ';
        }
        arguments_line += argv[i];
    }
}

void start_game(void (*routine)())
{
    internal::start_timer();
    internal::start_game_thread(routine);
}

void request_end()
{
    end_request.store(true);
    event_flag.store(true);
    internal::wake_key_wait();
}

bool game_stopped()
{
    return stopped.load();
}

int finish()
{
    join_game_thread();
    internal::close_all_files();
    return 0;
}

}  // namespace runtime

Text command_line()
{
    return arguments_line;
}

void end_program()
{
    runtime::request_end();
    internal::stop_game();
}

}  // namespace platform
