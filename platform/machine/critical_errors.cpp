// The critical errors, which end the program at once from where they arose:
// memory exhausted, a division by zero, the game thread's stack overflowed. The
// box of the error shows, and the process ends with exit code 0. The processor's
// faults on the game thread arrive as signals; the handler here turns them into
// critical errors.
#include <fcntl.h>
#include <pthread.h>
#include <sys/ucontext.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/errors.h"
#include "platform/machine/internal.h"
#include "platform/runtime.h"

namespace platform {

namespace {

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

// The game thread's stack: its lowest address in use.
std::atomic<std::uintptr_t> game_stack_low{0};

// How far below the stack pointer the processor may touch the stack before it
// moves the stack pointer there. A call or a push that faults has not moved it
// yet, and on x86-64 code that calls nothing may use the 128 bytes below it (the
// red zone) without moving it at all; on AArch64 a store that moves the stack
// pointer down (stp with pre-indexing) may reach 512 bytes below it first.
#if defined(__aarch64__)
constexpr std::uintptr_t reach_below_stack_pointer = 512;
#else
constexpr std::uintptr_t reach_below_stack_pointer = 128;
#endif

// Set once a critical error has struck: the game thread runs no more and may
// hold any of the runtime's locks for good.
std::atomic<bool> struck{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the fault's handler sets it");

struct sigaction action_before_fpe{};
struct sigaction action_before_segv{};
std::once_flag fault_handler_installed;

// The handler writes one byte, the signal's number, for the reporting thread.
int fault_pipe[2] = {-1, -1};

// The texts of the critical boxes, made before any fault: the reporting thread
// then takes no memory, which a game thread stopped inside the allocator may
// hold locked.
struct CriticalBox {
    int number = 0;
    Text caption;
    Text message;
};

constexpr std::size_t critical_error_count()
{
    std::size_t count = 0;
    for (const ErrorText& text : error_texts) {
        count += text.critical_caption.empty() ? 0 : 1;
    }
    return count;
}

std::array<CriticalBox, critical_error_count()> make_critical_boxes()
{
    std::array<CriticalBox, critical_error_count()> boxes;
    std::size_t i = 0;
    for (const ErrorText& text : error_texts) {
        if (!text.critical_caption.empty()) {
            boxes[i++] = {text.number, Text(text.critical_caption), Text(text.message)};
        }
    }
    return boxes;
}

const std::array<CriticalBox, critical_error_count()> critical_boxes = make_critical_boxes();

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
// stack at its low end, whatever the size of the frame that took it there. One
// edge more: a call or a push at the very end of the stack faults before it
// moves the stack pointer, which then still stands inside the stack, within
// reach_below_stack_pointer above the fault, while the fault lies below the
// stack. Any other fault below the stack, with the stack pointer elsewhere, is a
// stray write, and no overflow. Where the stack pointer is not known, no fault
// counts as one.
bool is_stack_overflow(const void* fault_address, const void* context)
{
    const std::uintptr_t low = game_stack_low.load();
    const std::uintptr_t stack_pointer = stack_pointer_of(context);
    if (low == 0 || stack_pointer == 0) {
        return false;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(fault_address);
    const bool pointer_below = stack_pointer < low;
    const bool push_at_the_end =
        address < low && address < stack_pointer && stack_pointer - address <= reach_below_stack_pointer;
    return pointer_below || push_at_the_end;
}

extern "C" void on_processor_fault(int signal_number, siginfo_t* info, void* context)
{
    const bool from_processor = info->si_code > 0;  // not sent by kill or raise
    const bool the_games = signal_number == SIGFPE || is_stack_overflow(info->si_addr, context);
    if (from_processor && the_games && driver::on_game_thread()) {
        struck.store(true);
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

}  // namespace

void machine::install_fault_handler()
{
    std::call_once(fault_handler_installed, [] {
        if (pipe2(fault_pipe, O_CLOEXEC) != 0) {
            return;  // the faults then take their own course
        }
        std::thread(report_faults).detach();
        struct sigaction action{};
        action.sa_sigaction = on_processor_fault;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigaction(SIGFPE, &action, &action_before_fpe);
        sigaction(SIGSEGV, &action, &action_before_segv);
    });
}

machine::FaultStack::FaultStack()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void* low = nullptr;
        std::size_t size = 0;
        pthread_attr_getstack(&attributes, &low, &size);
        pthread_attr_destroy(&attributes);
        game_stack_low.store(reinterpret_cast<std::uintptr_t>(low));
    }
    stack_t alternate{};
    alternate.ss_sp = fault_stack;
    alternate.ss_size = sizeof fault_stack;
    installed_ = sigaltstack(&alternate, &before_) == 0;
}

machine::FaultStack::~FaultStack()
{
    if (installed_) {
        sigaltstack(&before_, nullptr);
    }
    game_stack_low.store(0);
}

void machine::critical_error(int number)
{
    // Nothing is unwound: the game's state is not to be trusted any more (after a
    // fault, the game thread waits in the middle of a step, perhaps in the middle
    // of opening a file). A rewrite still open is discarded, so its file keeps
    // what it held; the system closes the rest.
    struck.store(true);
    for (const CriticalBox& box : critical_boxes) {
        if (runtime::Dialogs* boxes = dialogs(); boxes != nullptr && box.number == number) {
            boxes->show_critical(box.caption, box.message);
        }
    }
    discard_open_rewrites();
    std::_Exit(0);
}

bool machine::critical_error_struck()
{
    return struck.load();
}

}  // namespace platform
