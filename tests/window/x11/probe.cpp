// A program on the window front end that is not the game: it draws known
// pictures and echoes the keys it reads, one line each on standard output, for
// the tests of the real window. The scene is the command line's word:
//   graphics  every pixel of the 320x200 screen, two entries set through the ports
//   text      every cell of the text screen in its colours
//   keys      echoes key-queue entries ("key 0 72") and scan codes ("port 72")
//   error     raises error 9 at a step and says whether the game went on
//   wait      waits for keys until the window is closed
//   end       ends through end_program
//   divide    divides by zero on the game thread, which the critical box reports
//   restart   lists its own descriptors that a started program would inherit,
//             then starts the program beside it that lists what it did inherit
//   overflow  calls itself on the game thread until its stack runs out, which the
//             critical box reports
//   fault-in-key-wait  divides by zero on the game thread in read_key's idle wait,
//             which the keyboard's lock is held in
//   fault-in-box  raises error 9 and names the game thread; a SIGUSR1 sent to that
//             thread while it waits inside the report divides by zero there
//   save      opens SCORES.DAT beside it for output, writes its first line and
//             waits for keys before the rest: the new table stands half-written
//             beside the old one
//   save-held  the same, but held where no check of the request to end reaches
//             it, as in a write that a disk that no longer answers never ends
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/driver_hooks.h"
#include "platform/machine_view.h"
#include "platform/platform.h"
#include "platform/runtime.h"
#include "platform/steps.h"
#include "platform/window/window.h"

namespace {

using namespace platform;

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

[[noreturn]] void wait_forever()
{
    for (;;) {
        read_key();
        delay_seconds(0.01);
    }
}

void draw_graphics()
{
    set_screen_mode(MODE_GRAPHICS);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            set_pixel(static_cast<float>(x), static_cast<float>(y), (x + 2 * y) % 256);
        }
    }
    // Entry 200 through the palette ports, entry 201 through set_palette.
    write_port(PORT_PALETTE_WRITE_INDEX, 200);
    write_port(PORT_PALETTE_DATA, 63);
    write_port(PORT_PALETTE_DATA, 0);
    write_port(PORT_PALETTE_DATA, 32);
    set_palette(201, 10 | 20 << 8 | 30 << 16);
    for (int entry = 0; entry < 256; ++entry) {
        const auto colour = view::palette_intensity(entry);
        say("palette " + std::to_string(entry) + " " + std::to_string(colour.red) + " " +
            std::to_string(colour.green) + " " + std::to_string(colour.blue));
    }
    say("drawn");
    wait_forever();
}

void draw_text()
{
    set_screen_mode(MODE_TEXT);
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 40; ++column) {
            // Every character but the control codes that move the cursor; every
            // foreground on every background, nothing blinking.
            int character = 32 + (row * 40 + column) % 224;
            set_text_color((row + column) % 16, (row / 3 + column) % 8);
            locate_cursor(row, column);
            print_text(Text(1, static_cast<char>(character)), false);
        }
    }
    for (int row = 1; row <= 25; ++row) {
        std::string line = "row " + std::to_string(row);
        for (int column = 1; column <= 40; ++column) {
            line += " " + std::to_string(view::cell_char(row, column)) + ":" +
                    std::to_string(view::cell_attribute(row, column));
        }
        say(line);
    }
    say("drawn");
    wait_forever();
}

[[noreturn]] void echo_keys()
{
    set_screen_mode(MODE_GRAPHICS);
    say("ready");
    int last_port = read_port(PORT_KEYBOARD_DATA);
    for (;;) {
        const Text key = read_key();
        if (!key.empty()) {
            std::string line = "key";
            for (const char byte : key) {
                line += " " + std::to_string(static_cast<unsigned char>(byte));
            }
            say(line);
        }
        // The port gives its last byte again while its queue is empty.
        const int port = read_port(PORT_KEYBOARD_DATA);
        if (port != last_port) {
            say("port " + std::to_string(port));
            last_port = port;
        }
        delay_seconds(0.002);
    }
}

void raise_an_error()
{
    set_screen_mode(MODE_GRAPHICS);
    say("asking " + std::to_string(__LINE__ + 1));
    STEP(check_subscript(99, 10));
    say("continued");
    end_program();
}

void divide_by_zero()
{
    set_screen_mode(MODE_GRAPHICS);
    say("dividing");
    // Both held in memory, so that the processor itself divides (and faults).
    volatile int dividend = 100;
    volatile int zero = 0;
    say("quotient " + std::to_string(dividend / zero));
}

// The descriptors open here that are not close-on-exec.
std::string kept_across_a_start()
{
    std::string line;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) {
        return " (/proc/self/fd cannot be read)";
    }
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const int descriptor = std::stoi(entry->d_name);
        const int flags = fcntl(descriptor, F_GETFD);
        if (descriptor != dirfd(folder) && flags >= 0 && (flags & FD_CLOEXEC) == 0) {
            line += " " + std::to_string(descriptor);
        }
    }
    closedir(folder);
    return line;
}

// The window, the keyboard thread and the audio device are up, and a file of the
// game's is open; one descriptor is left open without close-on-exec, as a library
// may leave one.
void start_a_program()
{
    set_screen_mode(MODE_GRAPHICS);
    open_file("window_descriptors", FileMode::input, 1);
    say("left open: " + std::to_string(open("/dev/null", O_RDONLY)));
    say("kept across a start:" + kept_across_a_start());
    STEP(run_program("window_descriptors"));
    say("not started");
    end_program();
}

// Never reached; held where the compiler cannot see it, so that it keeps the recursion.
volatile int recursion_limit = 1 << 30;

int recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    const int deeper = depth < recursion_limit ? recurse(depth + 1) : 0;
    return deeper + frame[0];
}

void overflow_the_stack()
{
    set_screen_mode(MODE_GRAPHICS);
    say("recursing");
    say("depth " + std::to_string(recurse(0)));
}

// The real clock, but read_key's idle wait, which it enters with the keyboard's
// lock held, divides by zero on the game thread, as a stack overflow may strike
// in the middle of the wait.
class ClockThatFaultsInTheKeyWait final : public runtime::Clock {
public:
    std::int64_t milliseconds() override { return microseconds() / 1000; }
    std::int64_t microseconds() override
    {
        using namespace std::chrono;
        return duration_cast<std::chrono::microseconds>(steady_clock::now().time_since_epoch()).count();
    }
    std::int64_t time_of_day_ms() override { return 0; }
    void sleep_ms(std::int64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void yield() override { std::this_thread::yield(); }
    void idle_ms(std::unique_lock<std::mutex>& lock, std::condition_variable& woken, std::int64_t ms) override
    {
        if (driver::on_game_thread()) {
            volatile int dividend = 100;
            volatile int zero = 0;
            say("quotient " + std::to_string(dividend / zero));
        }
        woken.wait_for(lock, std::chrono::milliseconds(ms));
    }
};
ClockThatFaultsInTheKeyWait clock_that_faults;

void fault_in_the_key_wait()
{
    set_screen_mode(MODE_GRAPHICS);
    runtime::set_clock(&clock_that_faults);
    say("reading keys");
    for (;;) {
        read_key();
    }
}

// SIGUSR1: a division by zero on the thread that takes it, where it waits. The
// division's own signal may be blocked in a handler (ThreadSanitizer's calls
// its handlers so), and a fault whose signal is blocked ends the program.
extern "C" void divide_where_signalled(int)
{
    sigset_t fault;
    sigemptyset(&fault);
    sigaddset(&fault, SIGFPE);
    pthread_sigmask(SIG_UNBLOCK, &fault, nullptr);
    volatile int dividend = 100;
    volatile int zero = 0;
    volatile int quotient = dividend / zero;
    (void)quotient;
}

void fault_in_the_box()
{
    set_screen_mode(MODE_GRAPHICS);
    struct sigaction action{};
    action.sa_handler = divide_where_signalled;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    say("game thread " + std::to_string(gettid()));
    say("asking " + std::to_string(__LINE__ + 1));
    STEP(check_subscript(99, 10));
    say("continued");
    end_program();
}

[[noreturn]] void save_half_a_table(bool held)
{
    open_file("SCORES.DAT", FileMode::output, 1);
    print_to_file(1, "PUOLIKAS", false, true);
    say("saving");
    if (held) {
        for (;;) {
            pause();
        }
    }
    wait_forever();
}

void probe()
{
    const Text scene = command_line();
    if (scene == "graphics") {
        draw_graphics();
    } else if (scene == "text") {
        draw_text();
    } else if (scene == "keys") {
        echo_keys();
    } else if (scene == "error") {
        raise_an_error();
    } else if (scene == "divide") {
        divide_by_zero();
    } else if (scene == "restart") {
        start_a_program();
    } else if (scene == "overflow") {
        overflow_the_stack();
    } else if (scene == "fault-in-key-wait") {
        fault_in_the_key_wait();
    } else if (scene == "fault-in-box") {
        fault_in_the_box();
    } else if (scene == "save" || scene == "save-held") {
        save_half_a_table(scene == "save-held");
    } else if (scene == "end") {
        say("ending");
        end_program();
    } else {
        say("waiting");
        wait_forever();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return platform::window::run(argc, argv, probe);
}
