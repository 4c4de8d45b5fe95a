// The game thread: how it starts, how it stops for good, and what the runtime
// does when it has stopped; and the critical errors, which end the program.
//
// The game runs on a thread of its own. It stops at a request to end (the window
// closed), at end_program, at a started program and at No in an error report:
// the stop unwinds the thread to its top, where every open file is closed, and
// the process then ends with exit code 0. A critical error (memory exhausted, a
// division by zero, the game thread's stack overflowed) shows its box and ends
// the process at once, from where it arose, with exit code 0.
#include <fcntl.h>
#include <pthread.h>
#include <sys/ucontext.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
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

std::atomic<runtime::Dialogs*> installed_dialogs{nullptr};
std::atomic<driver::HoldObserver*> hold_observer{nullptr};

std::atomic<bool> end_request{false};
std::atomic<bool> stopped{false};
std::atomic<std::thread::id> game_thread_id{};

std::mutex thread_mutex;
std::thread game_thread;

Text arguments_line;

// The processor's faults on the game thread. An integer division by zero arrives
// as SIGFPE; a stack overflow as SIGSEGV below the thread's stack, where no
// handler could run, so the handler runs on a stack of its own. Each is a
// critical error. The handler does only what is safe in the middle of any step
// (the game thread may hold any lock there): it hands the error to a thread that
// waits for it, and the game thread waits while that thread shows the box and
// ends the program. Any other fault, or one on another thread, takes the action
// that it would have taken without this handler.
constexpr std::size_t fault_stack_bytes = 64 * 1024;
alignas(16) unsigned char fault_stack[fault_stack_bytes];

// The game thread's stack: its lowest address in use and the size of the guard
// below it, where an overflowing stack meets unmapped memory.
std::atomic<std::uintptr_t> game_stack_low{0};
std::atomic<std::size_t> game_stack_guard{0};

// How far below the guard an overflow's first fault may lie: the largest frame
// that a routine may have. The game's own routines touch each page of a frame as
// they open it, so their overflow faults in the guard page; a routine built
// without such probes (a library's) moves its stack pointer a whole frame down
// first, and its first touch can lie that far below the guard. The kernel keeps
// the same 1 MB free below a process's main stack for the same reason.
constexpr std::uintptr_t largest_frame_bytes = 1024 * 1024;

struct sigaction action_before_fpe {};
struct sigaction action_before_segv {};
std::once_flag fault_handler_installed;

// The handler writes one byte, the signal's number, for the reporting thread.
int fault_pipe[2] = {-1, -1};

// The stack pointer of the interrupted code; 0 where the processor's context is
// not known here.
std::uintptr_t stack_pointer_of(const void* context)
{
    const auto* interrupted = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(interrupted->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(interrupted->uc_mcontext.sp);
#else
    (void)interrupted;
    return 0;
#endif
}

// The game thread's stack has overflowed when its stack pointer has left the
// stack at its low end (whatever the size of the frame that took it there), or
// when the fault lies below the stack, in the guard or within a frame's reach
// below it (a call or a push that faults leaves the stack pointer as it was).
bool is_stack_overflow(const void* fault_address, const void* context)
{
    const std::uintptr_t low = game_stack_low.load();
    if (low == 0) {
        return false;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(fault_address);
    const std::uintptr_t stack_pointer = stack_pointer_of(context);
    const bool fault_below = address < low && low - address <= game_stack_guard.load() + largest_frame_bytes;
    const bool pointer_below = stack_pointer != 0 && stack_pointer < low;
    return fault_below || pointer_below;
}

extern "C" void on_processor_fault(int signal_number, siginfo_t* info, void* context)
{
    const bool from_processor = info->si_code > 0;  // not sent by kill or raise
    const bool the_games = signal_number == SIGFPE || is_stack_overflow(info->si_addr, context);
    if (from_processor && the_games && driver::on_game_thread()) {
        const auto number = static_cast<unsigned char>(signal_number);
        if (write(fault_pipe[1], &number, 1) == 1) {
            for (;;) {
                pause();  // the program ends from the reporting thread
            }
        }
    }
    // Not the game's fault: the action from before this handler takes it, when the
    // faulting instruction runs again on return (or, for a sent signal, at once).
    sigaction(signal_number, signal_number == SIGFPE ? &action_before_fpe : &action_before_segv, nullptr);
    if (!from_processor) {
        raise(signal_number);
    }
}

void report_faults()
{
    unsigned char number = 0;
    ssize_t count = 0;
    do {
        count = read(fault_pipe[0], &number, 1);
    } while (count < 0 && errno == EINTR);
    if (count == 1) {
        machine::critical_error(number == SIGFPE ? ERROR_DIVISION_BY_ZERO : ERROR_OUT_OF_STACK_SPACE);
    }
}

void install_fault_handler()
{
    std::call_once(fault_handler_installed, [] {
        if (pipe2(fault_pipe, O_CLOEXEC) != 0) {
            return;  // the faults then take their own course
        }
        std::thread(report_faults).detach();
        struct sigaction action {};
        action.sa_sigaction = on_processor_fault;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigaction(SIGFPE, &action, &action_before_fpe);
        sigaction(SIGSEGV, &action, &action_before_segv);
    });
}

// For the life of the game thread: its stack's bounds for the handler, and the
// handler's own stack (the one that was in force comes back at the end, for the
// tools that look after their own).
class FaultStack {
public:
    FaultStack()
    {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            void* low = nullptr;
            std::size_t size = 0;
            std::size_t guard = 0;
            pthread_attr_getstack(&attributes, &low, &size);
            pthread_attr_getguardsize(&attributes, &guard);
            pthread_attr_destroy(&attributes);
            game_stack_guard.store(guard);
            game_stack_low.store(reinterpret_cast<std::uintptr_t>(low));
        }
        stack_t alternate {};
        alternate.ss_sp = fault_stack;
        alternate.ss_size = sizeof fault_stack;
        installed_ = sigaltstack(&alternate, &before_) == 0;
    }
    ~FaultStack()
    {
        if (installed_) {
            sigaltstack(&before_, nullptr);
        }
        game_stack_low.store(0);
    }
    FaultStack(const FaultStack&) = delete;
    FaultStack& operator=(const FaultStack&) = delete;

private:
    stack_t before_ {};
    bool installed_ = false;
};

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
        const FaultStack fault_stack_in_force;
        machine::reached(driver::HoldPoint::thread_start);
        run_guarded(routine);
    }
    machine::close_all_files();
    stopped.store(true);
    machine::reached(driver::HoldPoint::stopped);
}

// How long the end of the program waits for the game thread to stop at its next
// check: its waits look at the request to end every 10 ms, so a thread that has
// not stopped within this is held where none of them runs.
constexpr std::chrono::milliseconds end_grace{1000};

// True once the game thread has stopped (or when there is none), within `limit`.
bool stopped_within(std::chrono::milliseconds limit)
{
    {
        std::lock_guard lock(thread_mutex);
        if (!game_thread.joinable() || game_thread.get_id() == std::this_thread::get_id()) {
            return true;
        }
    }
    const auto until = std::chrono::steady_clock::now() + limit;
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
    install_fault_handler();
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
}

void machine::stop_if_end_requested()
{
    if (end_request.load()) {
        stop_game();
    }
}

runtime::Dialogs* machine::dialogs()
{
    return installed_dialogs.load();
}

void machine::critical_error(int number)
{
    // Nothing is unwound: the game's state is not to be trusted any more (after a
    // fault, the game thread waits in the middle of a step, perhaps in the middle
    // of opening a file). A rewrite still open is discarded, so its file keeps
    // what it held; the system closes the rest.
    const ErrorText* text = find_error_text(number);
    if (runtime::Dialogs* boxes = dialogs(); boxes != nullptr && text != nullptr) {
        boxes->show_critical(Text(text->critical_caption), Text(text->message));
    }
    discard_open_rewrites();
    std::_Exit(0);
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
    stopped.store(false);
    game_thread_id.store(std::thread::id{});
    arguments_line.clear();
}

void machine::reset_runtime()
{
    reset_game_thread();
    reset_errors();
    reset_keyboard();
    reset_files();
    reset_clock();
    reset_programs();
}

void driver::reset_machine()
{
    // The game thread is gone before the screen is made afresh.
    machine::reset_runtime();
    runtime::power_on();
}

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
    driver::start_timer();
    driver::start_game_thread(routine);
}

void request_end()
{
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
    if (!stopped_within(end_grace)) {
        // The game thread is held where no check reaches it (a call of the system
        // that does not return, such as an open of a pipe that nobody writes):
        // the program ends without it. What a rewrite has begun is taken back, so
        // the old file stays whole; the system closes the rest.
        machine::discard_open_rewrites();
        std::_Exit(0);
    }
    join_game_thread();
    machine::close_all_files();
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
    machine::stop_game();
}

}  // namespace platform
