// The real window under Xvfb: the probe program draws known pictures and echoes
// keys; xdotool types, ImageMagick's import takes the window's picture, and the
// picture is checked pixel by pixel.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/keyboard_layout.h"
#include "platform/machine_view.h"
#include "platform/platform.h"
#include "platform/window/box.h"
#include "platform/window/key_map.h"
#include "tests/support/files.h"
#include "tests/support/player.h"
#include "tests/support/program_folder.h"

extern char** environ;

namespace platform::window {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Standard output and standard error go to `output_path` when one is given, and
// `fd_3`, when given, becomes the program's descriptor 3. The program inherits no
// other descriptor of the test's, as one started from a shell.
pid_t spawn(const std::vector<std::string>& arguments, const std::string& output_path = "", int fd_3 = -1)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (fd_3 >= 0) {
        posix_spawn_file_actions_adddup2(&actions, fd_3, 3);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, fd_3 >= 0 ? 4 : 3);
    if (!output_path.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// A command's standard output, and whether it succeeded.
std::optional<std::string> run(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string output;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, got);
    }
    if (pclose(pipe) != 0) {
        return std::nullopt;
    }
    return output;
}

// One X server for this test program, started on a display that it picks itself.
class XServer {
public:
    XServer()
    {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        std::vector<std::string> arguments = {"/usr/bin/Xvfb", "-displayfd", "3",   "-screen",    "0",
                                              "1920x1200x24",  "-nolisten",  "tcp", "+extension", "GLX"};
        pid_ = spawn(arguments, "", fds[1]);
        close(fds[1]);
        std::string number;
        char ch;
        while (read(fds[0], &ch, 1) == 1 && ch != '\n') {
            number += ch;
        }
        close(fds[0]);
        if (number.empty()) {
            return;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        // Mesa's software renderer, and OpenAL's device that plays nowhere.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        // llvmpipe draws on the calling thread: fewer threads, and a steadier pace under load.
        setenv("LP_NUM_THREADS", "0", 1);
        running_ = true;
    }
    ~XServer() { stop(SIGTERM); }
    bool running() const { return running_; }
    // Ends the server with the signal and waits until it has gone.
    void stop(int signal)
    {
        if (pid_ > 0) {
            kill(pid_, signal);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    bool running_ = false;
};

XServer* server = nullptr;

// The probe program in one of its scenes, its standard output in a file; with
// `descriptors`, under that limit of open descriptors.
class Probe {
public:
    explicit Probe(const std::string& scene, int descriptors = 0)
    {
        std::vector<std::string> command = {VORPEX_PROBE, scene};
        if (descriptors > 0) {
            const std::string limit = std::to_string(descriptors);
            command.insert(command.begin(), {"/usr/bin/prlimit", "--nofile=" + limit + ":" + limit});
        }
        start(command);
    }
    // Another program on the window front end (the game itself), started by `command`.
    explicit Probe(const std::vector<std::string>& command) { start(command); }
    ~Probe()
    {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove(output_);
    }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> result;
        std::ifstream in(output_);
        std::string line;
        while (std::getline(in, line)) {
            result.push_back(line);
        }
        return result;
    }
    // Waits until a line equal to `line` (or beginning with it) is out.
    bool wait_for(const std::string& line, std::chrono::milliseconds timeout = 20s) const
    {
        const auto until = Clock::now() + timeout;
        for (;;) {
            for (const auto& out : lines()) {
                if (out.rfind(line, 0) == 0) {
                    return true;
                }
            }
            if (Clock::now() >= until) {
                return false;
            }
            std::this_thread::sleep_for(20ms);
        }
    }
    // The window: found, moved to the corner of the screen and given the keyboard.
    std::string window()
    {
        if (window_.empty()) {
            const auto found = run("timeout 20 xdotool search --sync --name '^Untitled$' 2>/dev/null | head -n1");
            if (found && !found->empty()) {
                window_ = found->substr(0, found->find('\n'));
                run("xdotool windowmove --sync " + window_ + " 0 0 >/dev/null 2>&1");
                run("xdotool windowfocus --sync " + window_ + " >/dev/null 2>&1");
            }
        }
        return window_;
    }
    pid_t pid() const { return pid_; }
    // The exit code, once the program has ended within `timeout`.
    std::optional<int> exit_code(std::chrono::milliseconds timeout = 20s)
    {
        const auto until = Clock::now() + timeout;
        while (!exited_ && Clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            std::this_thread::sleep_for(5ms);
        }
        if (!exited_) {
            return std::nullopt;
        }
        return status_;
    }

private:
    void start(const std::vector<std::string>& command)
    {
        output_ = std::filesystem::temp_directory_path() /
                  ("vorpex_probe_" + std::to_string(getpid()) + "_" + std::to_string(++count) + ".txt");
        pid_ = spawn(command, output_.string());
    }

    static inline int count = 0;
    std::filesystem::path output_;
    pid_t pid_ = -1;
    std::string window_;
    bool exited_ = false;
    int status_ = -1;
};

struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

// The window's picture as import takes it: three bytes a pixel.
class Screenshot {
public:
    bool take(const std::string& window, int width = 640, int height = 400)
    {
        width_ = width;
        const auto path =
            std::filesystem::temp_directory_path() / ("vorpex_shot_" + std::to_string(getpid()) + ".rgb");
        if (!run("import -window " + window + " -depth 8 rgb:" + path.string() + " 2>/dev/null")) {
            return false;
        }
        bytes_ = test_support::read_file(path);
        std::filesystem::remove(path);
        return bytes_.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3u;
    }
    Rgb at(int x, int y) const
    {
        const std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 3;
        return {static_cast<unsigned char>(bytes_[i]), static_cast<unsigned char>(bytes_[i + 1]),
                static_cast<unsigned char>(bytes_[i + 2])};
    }

private:
    std::string bytes_;
    int width_ = 640;
};

Rgb rgb_of(std::uint32_t pixel)
{
    return {static_cast<int>(pixel & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
            static_cast<int>(pixel >> 16 & 0xFF)};
}

// Takes pictures until one has no pixel that differs from `expected` (the frame
// pipeline runs a few frames behind), and reports the first differences of the
// last when none has within `timeout`.
template <typename Expected>
void expect_picture(Probe& probe, Expected expected, int width = 640, int height = 400,
                    std::chrono::milliseconds timeout = 20s)
{
    const std::string window = probe.window();
    ASSERT_FALSE(window.empty()) << "the window did not appear";
    std::string differences;
    const auto until = Clock::now() + timeout;
    while (Clock::now() < until) {
        Screenshot shot;
        if (!shot.take(window, width, height)) {
            differences = "no " + std::to_string(width) + "x" + std::to_string(height) + " picture could be taken";
            std::this_thread::sleep_for(100ms);
            continue;
        }
        differences.clear();
        int count = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Rgb want = expected(x, y);
                if (!(shot.at(x, y) == want) && ++count <= 5) {
                    std::ostringstream out;
                    out << "(" << x << ", " << y << ") is " << shot.at(x, y) << ", not " << want << "\n";
                    differences += out.str();
                }
            }
        }
        if (count == 0) {
            return;
        }
        differences += std::to_string(count) + " pixels differ\n";
        std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << differences;
}

std::optional<std::string> helper(const std::string& arguments)
{
    return run("'" VORPEX_X11_HELPER "' " + arguments);
}

// Closes the window as its close button does.
bool close_window(Probe& probe)
{
    return helper("close " + probe.window()).has_value();
}

void type(const std::string& keys)
{
    ASSERT_TRUE(run("xdotool " + keys + " >/dev/null 2>&1")) << "xdotool " << keys;
}

class RealWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new XServer; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server->running()) << "Xvfb did not start"; }
};

// The default palette's entries that everything relies on, stored as 8-bit intensities.
struct PaletteEntry {
    int entry;
    Rgb colour;
};
constexpr PaletteEntry known_entries[] = {
    {0, {0, 0, 0}},        {1, {0, 0, 170}},  {2, {0, 170, 0}},     {4, {170, 0, 0}},      {6, {170, 85, 0}},
    {7, {170, 170, 170}},  {8, {85, 85, 85}}, {14, {255, 255, 85}}, {15, {255, 255, 255}}, {16, {0, 0, 0}},
    {31, {255, 255, 255}}, {32, {0, 0, 255}}, {182, {65, 0, 32}},   {200, {255, 0, 130}},  {201, {40, 81, 121}},
    {248, {0, 0, 0}},      {255, {0, 0, 0}},
};

TEST_F(RealWindow, ShowsThe320x200ScreenAsTwoByTwoPixelsThroughThePalette)
{
    Probe probe("graphics");
    ASSERT_TRUE(probe.wait_for("drawn"));
    Rgb palette[256] = {};
    for (const auto& line : probe.lines()) {
        int entry, red, green, blue;
        if (std::sscanf(line.c_str(), "palette %d %d %d %d", &entry, &red, &green, &blue) == 4) {
            palette[entry] = {red, green, blue};
        }
    }
    for (const auto& known : known_entries) {
        EXPECT_EQ(palette[known.entry], known.colour) << "palette entry " << known.entry;
    }
    expect_picture(probe, [&](int x, int y) { return palette[(x / 2 + 2 * (y / 2)) % 256]; });
    close_window(probe);
    EXPECT_EQ(probe.exit_code(), 0);
}

TEST_F(RealWindow, ALargerWindowScalesThePictureByWholeMultiplesAndCentresIt)
{
    Probe probe("graphics");
    ASSERT_TRUE(probe.wait_for("drawn"));
    Rgb palette[256] = {};
    for (const auto& line : probe.lines()) {
        int entry, red, green, blue;
        if (std::sscanf(line.c_str(), "palette %d %d %d %d", &entry, &red, &green, &blue) == 4) {
            palette[entry] = {red, green, blue};
        }
    }
    ASSERT_FALSE(probe.window().empty());
    // 1300x820 holds the picture twice over, with 10 pixels of black around it.
    ASSERT_TRUE(run("xdotool windowsize --sync " + probe.window() + " 1300 820 >/dev/null 2>&1"));
    expect_picture(
        probe,
        [&](int x, int y) {
            if (x < 10 || x >= 1290 || y < 10 || y >= 810) {
                return Rgb{0, 0, 0};
            }
            return palette[((x - 10) / 4 + 2 * ((y - 10) / 4)) % 256];
        },
        1300, 820);
    close_window(probe);
    EXPECT_EQ(probe.exit_code(), 0);
}

TEST_F(RealWindow, ShowsTheTextScreenAsCellsOfDoubledGlyphsInTheirColours)
{
    static constexpr Rgb text_colours[16] = {
        {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
        {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
        {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
    };
    Probe probe("text");
    ASSERT_TRUE(probe.wait_for("drawn"));
    int character[25][40] = {};
    int attribute[25][40] = {};
    for (const auto& line : probe.lines()) {
        std::istringstream in(line);
        std::string word;
        int row = 0;
        if (!(in >> word >> row) || word != "row") {
            continue;
        }
        for (int column = 0; column < 40; ++column) {
            char colon;
            in >> character[row - 1][column] >> colon >> attribute[row - 1][column];
        }
    }
    // What the probe printed, as the cells hold it.
    EXPECT_EQ(character[0][0], 32 + 41 % 224);
    EXPECT_EQ(attribute[0][0], 2 + 16 * 1);
    EXPECT_EQ(character[24][0], 32);
    EXPECT_EQ(attribute[24][0], 7);
    expect_picture(probe, [&](int x, int y) {
        const int row = y / 16;
        const int column = x / 16;
        const std::uint8_t* glyph = view::font16_glyph(static_cast<std::uint8_t>(character[row][column]));
        const int bit = (x % 16) / 2;
        const int attr = attribute[row][column];
        const bool set = (glyph[y % 16] & (0x80 >> bit)) != 0;
        return set ? text_colours[attr & 15] : text_colours[attr >> 4 & 7];
    });
    close_window(probe);
    EXPECT_EQ(probe.exit_code(), 0);
}

// The probe's echo: the key-queue entries and the scan codes, in order.
struct Echo {
    std::vector<std::string> keys;
    std::vector<int> ports;
};
Echo echo_of(const Probe& probe)
{
    Echo echo;
    for (const auto& line : probe.lines()) {
        if (line.rfind("key ", 0) == 0) {
            echo.keys.push_back(line.substr(4));
        } else if (line.rfind("port ", 0) == 0) {
            echo.ports.push_back(std::stoi(line.substr(5)));
        }
    }
    return echo;
}

// The whole echo: the window closed, and the probe ended with exit code 0, having
// echoed whatever it read until then.
Echo echo_at_end(Probe& probe)
{
    EXPECT_TRUE(close_window(probe));
    EXPECT_EQ(probe.exit_code(), 0);
    return echo_of(probe);
}

// Types the keys and waits for the scan code that the last of them gives last;
// then the whole echo, with anything that came after it.
Echo type_and_echo(Probe& probe, const std::string& keys, const std::string& last_port)
{
    EXPECT_TRUE(probe.wait_for("ready"));
    EXPECT_FALSE(probe.window().empty());
    type("key --delay 30 " + keys);
    EXPECT_TRUE(probe.wait_for("port " + last_port)) << "after " << keys;
    return echo_at_end(probe);
}

TEST_F(RealWindow, TypedKeysArriveAsMakeAndBreakCodesAndKeyEntries)
{
    Probe probe("keys");
    const Echo echo = type_and_echo(probe, "Up Left Right Down a shift+a p shift+p Return Escape", "129");
    EXPECT_EQ(echo.keys,
              (std::vector<std::string>{"0 72", "0 75", "0 77", "0 80", "97", "65", "112", "80", "13", "27"}));
    // xdotool lets a modifier go before the key it modified.
    EXPECT_EQ(echo.ports, (std::vector<int>{72,  200, 75, 203, 77, 205, 80,  208, 30, 158, 42, 30,
                                            170, 158, 25, 153, 42, 25,  170, 153, 28, 156, 1,  129}));
}

TEST_F(RealWindow, ShiftCtrlAltAndTheLocksGiveCodesButNoEntries)
{
    Probe probe("keys");
    // Caps Lock twice, so that the server's lock is off again at the end.
    const Echo echo = type_and_echo(probe, "Caps_Lock b Caps_Lock Num_Lock Num_Lock ctrl+c alt+x Scroll_Lock", "198");
    EXPECT_EQ(echo.keys, (std::vector<std::string>{"66", "3", "0 45"}));
    EXPECT_EQ(echo.ports, (std::vector<int>{58, 186, 48,  176, 58, 186, 69,  197, 69, 197,
                                            29, 46,  157, 174, 56, 45,  184, 173, 70, 198}));
}

// The keys of a US keyboard that type or have a code of their own (the main
// block, the function keys, the keypad's *, -, 5 and +, the grey keys), each
// plain and with Shift: typed at the window they give the entries that the
// headless driver's presses of the same keys give, so that the layout that both
// share is the one that the X server's US keyboard types.
TEST_F(RealWindow, EveryKeyOfAUsKeyboardGivesWhatTheHeadlessDriverGives)
{
    std::vector<std::uint8_t> make_codes;
    for (int code = 1; code <= 88; ++code) {
        const auto make_code = static_cast<std::uint8_t>(code);
        if (!keyboard::is_modifier(make_code) && (code <= 68 || code >= 71) && (code <= 83 || code >= 87)) {
            make_codes.push_back(make_code);
        }
    }
    // Every one of these presses makes an entry, so the echo lines up with them.
    std::vector<std::string> driver_gives;
    std::vector<std::string> pressed;
    {
        headless::Session session;
        for (const std::uint8_t make_code : make_codes) {
            for (const bool shift : {false, true}) {
                if (shift) {
                    session.press(headless::Key::left_shift);
                }
                session.tap(static_cast<headless::Key>(make_code));
                if (shift) {
                    session.release(headless::Key::left_shift);
                }
                const Text entry = read_key();
                std::string shown;
                for (const char byte : entry) {
                    shown += (shown.empty() ? "" : " ") + std::to_string(static_cast<unsigned char>(byte));
                }
                driver_gives.push_back(shown);
                pressed.push_back((shift ? "Shift+" : "") + std::to_string(make_code));
            }
        }
    }
    // The same keys by their X keycodes (Linux input code + 8); the grey key where
    // the keypad shares its make code with one, as the driver takes it.
    std::string keys;
    for (const std::uint8_t make_code : make_codes) {
        unsigned linux_code = make_code;
        if (keyboard::has_grey_key(make_code)) {
            for (unsigned code = 89; code < 256; ++code) {
                if (make_code_of(code) == make_code) {
                    linux_code = code;
                }
            }
        }
        // Keycode 9 would be read as the digit's symbol.
        const std::string key = make_code == 1 ? "Escape" : std::to_string(linux_code + 8);
        keys += " " + key + " shift+" + key;
    }

    Probe probe("keys");
    ASSERT_TRUE(probe.wait_for("ready"));
    ASSERT_FALSE(probe.window().empty());
    type("key --delay 30" + keys);
    const auto until = Clock::now() + 20s;
    while (echo_of(probe).keys.size() < driver_gives.size() && Clock::now() < until) {
        std::this_thread::sleep_for(50ms);
    }
    const Echo echo = echo_at_end(probe);
    EXPECT_EQ(echo.keys.size(), driver_gives.size());
    for (std::size_t i = 0; i < echo.keys.size() && i < driver_gives.size(); ++i) {
        EXPECT_EQ(echo.keys[i], driver_gives[i]) << "make code " << pressed[i];
    }
}

// A letter that the keyboard lacks, on a keycode that no keyboard has (where input
// tools put it), arrives as its code page 437 byte with the make code of the letter
// it is made from. (A keyboard that has the letters gives them on their own keys;
// the key tables' tests show those.) The letters are mapped before the program
// starts and sent to the window by the X helper, so no key is looked up while its
// map changes.
TEST_F(RealWindow, LettersBeyondTheUsKeyboardArriveAsCodePage437Bytes)
{
    ASSERT_TRUE(helper("map adiaeresis odiaeresis aring"));
    Probe probe("keys");
    ASSERT_TRUE(probe.wait_for("ready"));
    ASSERT_FALSE(probe.window().empty());
    ASSERT_TRUE(helper("type " + probe.window() + " adiaeresis odiaeresis shift+adiaeresis aring"));
    const Echo echo = type_and_echo(probe, "x", "173");
    EXPECT_EQ(echo.keys, (std::vector<std::string>{"132", "148", "142", "134", "120"}));
    // Shift goes up after the letter here, where xdotool lets it go first.
    EXPECT_EQ(echo.ports, (std::vector<int>{30, 158, 24, 152, 42, 30, 158, 170, 30, 158, 45, 173}));
}

TEST_F(RealWindow, PauseHoldsTheGameAndTheKeyThatEndsItIsDropped)
{
    Probe probe("keys");
    const Echo echo = type_and_echo(probe, "Pause b c", "174");
    // b ends the pause: only its release reaches the port.
    EXPECT_EQ(echo.keys, (std::vector<std::string>{"99"}));
    EXPECT_EQ(echo.ports, (std::vector<int>{176, 46, 174}));
}

TEST_F(RealWindow, CtrlBreakEndsTheProgram)
{
    for (const char* keys : {"ctrl+Pause", "Break"}) {
        Probe probe("keys");
        ASSERT_TRUE(probe.wait_for("ready"));
        ASSERT_FALSE(probe.window().empty());
        type(std::string("key ") + keys);
        EXPECT_EQ(probe.exit_code(), 0) << keys;
    }
}

// Closes the window as its close button does: the program ends with exit code 0.
// How long it took is said, not judged.
void expect_end_at_close(Probe& probe, const char* what)
{
    const auto asked = Clock::now();
    ASSERT_TRUE(close_window(probe));
    EXPECT_EQ(probe.exit_code(), 0);
    std::printf(
        "%s ended %lld ms after the window was asked to close\n", what,
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count()));
}

TEST_F(RealWindow, ClosingTheWindowEndsTheProgramWithExitCode0)
{
    Probe probe("wait");
    ASSERT_TRUE(probe.wait_for("waiting"));
    // The blank text screen that the machine is switched on with.
    expect_picture(probe, [](int, int) { return Rgb{0, 0, 0}; });
    expect_end_at_close(probe, "the program");
}

// The game itself, with a SCORES.DAT that is a pipe which another program holds
// open and never writes: 2 on the menu holds the game in its read of the table,
// and closing the window ends the program all the same, with exit code 0. Run
// as a player who is not root, where the test may start one.
TEST_F(RealWindow, ClosingTheWindowEndsTheGameHeldInAReadOfAPipe)
{
    char folder_template[] = "/tmp/vorpex-pipe-table-XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    const std::filesystem::path folder = folder_template;
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    const std::filesystem::path game = folder / test_support::own_executable;
    std::filesystem::copy_file(VORPEX_GAME, game);
    ASSERT_EQ(chmod(game.c_str(), 0755), 0);
    const std::filesystem::path table = folder / "SCORES.DAT";
    ASSERT_EQ(mkfifo(table.c_str(), 0666), 0);

    std::vector<std::string> command = {game.string()};
    if (test_support::why_no_player().empty()) {
        const test_support::Player player = test_support::find_player();
        command.insert(command.begin(), {test_support::setpriv_path, "--reuid=" + std::to_string(player.user),
                                         "--regid=" + std::to_string(player.group), "--clear-groups", "--"});
    }
    Probe probe(command);
    ASSERT_FALSE(probe.window().empty()) << "the game's window did not appear";
    // 2 until the game has the table open: then the pipe has a reader, and an
    // open for writing without waiting goes through. This program keeps it open,
    // so the game's read finds no end.
    int writer = -1;
    const auto until = Clock::now() + 20s;
    while (writer < 0 && Clock::now() < until) {
        type("key 2");
        const auto typed = Clock::now();
        while (writer < 0 && Clock::now() < typed + 1s) {
            writer = open(table.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            std::this_thread::sleep_for(10ms);
        }
    }
    ASSERT_GE(writer, 0) << "the game never opened its table";
    expect_end_at_close(probe, "the game");
    close(writer);
    std::filesystem::remove_all(folder);
}

// An X server of the test's own beside the one of the test program, which the
// test may take away: DISPLAY names it while it stands, the shared one after.
class OwnXServer {
public:
    OwnXServer() : shared_(std::getenv("DISPLAY")) { server_ = std::make_unique<XServer>(); }
    ~OwnXServer()
    {
        server_.reset();
        setenv("DISPLAY", shared_.c_str(), 1);
    }
    bool running() const { return server_->running(); }
    void stop(int signal) { server_->stop(signal); }

private:
    std::string shared_;
    std::unique_ptr<XServer> server_;
};

// The names in the folder, in order.
std::vector<std::string> names_in(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Takes pictures until one shows the menu's red lines.
bool wait_for_the_menu(Probe& probe)
{
    const auto until = Clock::now() + 20s;
    while (Clock::now() < until) {
        Screenshot shot;
        if (shot.take(probe.window())) {
            for (int y = 0; y < 400; ++y) {
                for (int x = 0; x < 640; ++x) {
                    if (shot.at(x, y) == Rgb{170, 0, 0}) {
                        return true;
                    }
                }
            }
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// The X server goes away under the program (the player logs out, a remote
// display is lost): the program ends as at a closed window, with exit code 0 and
// no box, and its folder holds the old table whole and nothing of a rewrite. The
// game at its menu; the probe in the middle of a save, its new table half-written
// beside the old one, where the save stops at its next check and where it is
// held beyond the reach of any (the end then waits its second for it).
struct LostDisplay {
    const char* name;
    const char* scene;  // the probe's scene, or nullptr for the game
};
void PrintTo(const LostDisplay& c, std::ostream* out)
{
    *out << c.name;
}
class ALostDisplay : public RealWindow, public ::testing::WithParamInterface<LostDisplay> {};

TEST_P(ALostDisplay, EndsTheProgramAsAClosedWindowDoes)
{
    const LostDisplay& c = GetParam();
    char folder_template[] = "/tmp/vorpex-lost-display-XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    const std::filesystem::path folder = folder_template;
    const std::string program_name = c.scene != nullptr ? "window_probe" : test_support::own_executable;
    const std::filesystem::path program = folder / program_name;
    std::filesystem::copy_file(c.scene != nullptr ? VORPEX_PROBE : VORPEX_GAME, program);
    std::string table;
    for (int entry = 10; entry >= 1; --entry) {
        table += "KUSKI " + std::to_string(entry) + "\r\n " + std::to_string(entry * 10) + " \r\n";
    }
    test_support::write_file(folder / "SCORES.DAT", table);
    {
        OwnXServer own;
        ASSERT_TRUE(own.running()) << "Xvfb did not start";
        std::vector<std::string> command = {program.string()};
        if (c.scene != nullptr) {
            command.push_back(c.scene);
        }
        Probe probe(command);
        ASSERT_FALSE(probe.window().empty()) << "the window did not appear";
        if (c.scene != nullptr) {
            ASSERT_TRUE(probe.wait_for("saving"));
            const auto names = names_in(folder);
            ASSERT_EQ(names.size(), 3u);
            EXPECT_EQ(names[1].size(), std::string("SCORES.DAT.").size() + 16) << names[1];
        } else {
            ASSERT_TRUE(wait_for_the_menu(probe)) << "the menu did not appear";
        }
        own.stop(SIGKILL);
        const auto exit_code = probe.exit_code();
        std::string said;
        for (const auto& line : probe.lines()) {
            said += line + "\n";
        }
        EXPECT_EQ(exit_code, 0) << "the program said:\n" << said;
    }
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"SCORES.DAT", program_name}));
    EXPECT_EQ(test_support::read_file(folder / "SCORES.DAT"), table);
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(WhereTheProgramStands, ALostDisplay,
                         ::testing::Values(LostDisplay{"TheGameAtItsMenu", nullptr},
                                           LostDisplay{"ASaveHalfWritten", "save"},
                                           LostDisplay{"ASaveHeldInTheSystem", "save-held"}),
                         [](const ::testing::TestParamInfo<LostDisplay>& c) { return std::string(c.param.name); });

TEST_F(RealWindow, EndProgramEndsWithExitCode0)
{
    Probe probe("end");
    ASSERT_TRUE(probe.wait_for("ending"));
    EXPECT_EQ(probe.exit_code(), 0);
}

// The report of error 9, as the box shows it over the black 320x200 screen.
Box report_box(const Probe& probe)
{
    int line = 0;
    for (const auto& out : probe.lines()) {
        std::sscanf(out.c_str(), "asking %d", &line);
    }
    return Box{"Unhandled Error #9", {"Line:" + std::to_string(line), "Subscript out of range", "Continue?"}, true};
}

// The probe of the scene "error" has asked, and its report is up: the box over
// the black 320x200 screen is in the picture. Keys and clicks from now on go to
// the box.
void expect_report_box(Probe& probe)
{
    ASSERT_TRUE(probe.wait_for("asking"));
    auto expected = std::make_unique<display::Frame>();
    for (auto& pixel : expected->pixel) {
        pixel = display::rgb(0, 0, 0);
    }
    draw_box(*expected, report_box(probe));
    expect_picture(probe, [&](int x, int y) { return rgb_of(expected->pixel[y * 640 + x]); });
}

TEST_F(RealWindow, TheErrorReportIsABoxOverThePicture)
{
    Probe probe("error");
    expect_report_box(probe);
    type("key y");
    EXPECT_EQ(probe.exit_code(), 0);
}

struct Answer {
    const char* name;
    const char* xdotool;  // what xdotool does, or "click Yes" / "click No"
    bool goes_on;
};
// A failing case names itself.
void PrintTo(const Answer& answer, std::ostream* out)
{
    *out << answer.name << " (" << answer.xdotool << ", " << (answer.goes_on ? "goes on" : "ends") << ")";
}
class ErrorReportAnswer : public RealWindow, public ::testing::WithParamInterface<Answer> {};

TEST_P(ErrorReportAnswer, GoesOnOrEndsTheProgram)
{
    const Answer& answer = GetParam();
    Probe probe("error");
    expect_report_box(probe);
    ASSERT_FALSE(HasFailure()) << "the report is not up";
    const std::string action = answer.xdotool;
    if (action.rfind("click ", 0) == 0) {
        const BoxLayout layout = layout_box(report_box(probe));
        const Rect& button = layout.buttons[action == "click Yes" ? 0 : 1];
        type("mousemove --sync " + std::to_string(button.x + button.width / 2) + " " +
             std::to_string(button.y + button.height / 2) + " click 1");
    } else {
        type(action);
    }
    EXPECT_EQ(probe.exit_code(), 0);
    EXPECT_EQ(probe.wait_for("continued", 0ms), answer.goes_on);
}

INSTANTIATE_TEST_SUITE_P(KeysAndMouse, ErrorReportAnswer,
                         ::testing::Values(Answer{"y", "key y", true}, Answer{"Enter", "key Return", true},
                                           Answer{"ShiftY", "key shift+y", true}, Answer{"n", "key n", false},
                                           Answer{"Escape", "key Escape", false},
                                           Answer{"ClickYes", "click Yes", true},
                                           Answer{"ClickNo", "click No", false}),
                         [](const ::testing::TestParamInfo<Answer>& answer) {
                             return std::string(answer.param.name);
                         });

// The critical box over the black 320x200 screen.
void expect_critical_box(Probe& probe, const Text& message)
{
    auto expected = std::make_unique<display::Frame>();
    for (auto& pixel : expected->pixel) {
        pixel = display::rgb(0, 0, 0);
    }
    draw_box(*expected, Box{"Critical Error", {message}, false});
    expect_picture(probe, [&](int x, int y) { return rgb_of(expected->pixel[y * 640 + x]); });
}

// The critical box until OK; then the program has ended with exit code 0,
// without going on after the fault.
void expect_critical_box_until_ok(Probe& probe, const Text& message, const std::string& not_said)
{
    expect_critical_box(probe, message);
    type("key Return");
    EXPECT_EQ(probe.exit_code(), 0);
    EXPECT_FALSE(probe.wait_for(not_said, 0ms));
}

TEST_F(RealWindow, ADivisionByZeroShowsTheCriticalBoxAndEndsAfterOk)
{
    Probe probe("divide");
    ASSERT_TRUE(probe.wait_for("dividing"));
    expect_critical_box_until_ok(probe, "Division by zero", "quotient");
}

TEST_F(RealWindow, AStackOverflowShowsTheCriticalBoxAndEndsAfterOk)
{
    Probe probe("overflow");
    ASSERT_TRUE(probe.wait_for("recursing"));
    expect_critical_box_until_ok(probe, "Out of stack space", "depth");
}

// A critical error may stop the game thread where it holds a lock of the
// runtime's (the keyboard's, in read_key's idle wait) or waits inside its
// report. Its box shows all the same, over the report too; a key that the box
// does not take goes by, and OK, closing the window or Ctrl+Break then ends the
// program with exit code 0.
struct FaultAndEnd {
    const char* name;
    const char* scene;
    const char* end;  // what xdotool does, or "close"
};
void PrintTo(const FaultAndEnd& c, std::ostream* out)
{
    *out << c.name << " (" << c.scene << ", then " << c.end << ")";
}
class ACriticalFault : public RealWindow, public ::testing::WithParamInterface<FaultAndEnd> {};

TEST_P(ACriticalFault, ShowsItsBoxAndTheProgramEnds)
{
    const FaultAndEnd& c = GetParam();
    Probe probe(c.scene);
    if (std::string(c.scene) == "fault-in-box") {
        expect_report_box(probe);
        ASSERT_FALSE(HasFailure()) << "the report is not up";
        int thread = 0;
        for (const auto& line : probe.lines()) {
            std::sscanf(line.c_str(), "game thread %d", &thread);
        }
        ASSERT_GT(thread, 0) << "the probe did not name its game thread";
        ASSERT_EQ(syscall(SYS_tgkill, probe.pid(), thread, SIGUSR1), 0);
    } else {
        ASSERT_TRUE(probe.wait_for("reading keys"));
    }
    expect_critical_box(probe, "Division by zero");
    ASSERT_FALSE(HasFailure()) << "the critical box is not up";
    type("key x");  // the box takes no x, and its release goes to the keyboard's queues
    if (std::string(c.end) == "close") {
        ASSERT_TRUE(close_window(probe));
    } else {
        type(c.end);
    }
    EXPECT_EQ(probe.exit_code(), 0);
    EXPECT_FALSE(probe.wait_for("continued", 0ms));
}

INSTANTIATE_TEST_SUITE_P(WhereTheGameThreadStands, ACriticalFault,
                         ::testing::Values(FaultAndEnd{"InTheKeyWaitThenOk", "fault-in-key-wait", "key Return"},
                                           FaultAndEnd{"InTheKeyWaitThenClose", "fault-in-key-wait", "close"},
                                           FaultAndEnd{"InTheKeyWaitThenCtrlBreak", "fault-in-key-wait",
                                                       "key ctrl+Pause"},
                                           FaultAndEnd{"InTheReportThenOk", "fault-in-box", "key Return"},
                                           FaultAndEnd{"InTheReportThenClose", "fault-in-box", "close"}),
                         [](const ::testing::TestParamInfo<FaultAndEnd>& c) { return std::string(c.param.name); });

TEST_F(RealWindow, WithoutAnAudioDeviceTheProgramRunsAndSaysSoOnce)
{
    const std::string drivers = std::getenv("ALSOFT_DRIVERS");
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    Probe probe("end");
    setenv("ALSOFT_DRIVERS", drivers.c_str(), 1);
    ASSERT_TRUE(probe.wait_for("ending"));
    EXPECT_EQ(probe.exit_code(), 0);
    int said = 0;
    for (const auto& line : probe.lines()) {
        said += line == "No audio device could be opened; the program runs without one.";
    }
    EXPECT_EQ(said, 1);
}

// Once the window, the keyboard thread and the audio device are up and a file is
// open, a program that run_program starts inherits standard input, output and
// error alone, so a restart does not pile up descriptors; and SIGPIPE as the
// test started the probe, not as the window's threads hold it back.
TEST_F(RealWindow, AStartedProgramInheritsStandardInputOutputAndErrorAlone)
{
    Probe probe("restart");
    ASSERT_TRUE(probe.wait_for("inherited"));
    EXPECT_EQ(probe.exit_code(), 0);
    std::string left_open = "?";
    std::vector<std::string> told;
    for (const auto& line : probe.lines()) {
        if (line.rfind("left open: ", 0) == 0) {
            left_open = line.substr(11);
        } else if (line.rfind("kept across a start:", 0) == 0 || line.rfind("inherited", 0) == 0 ||
                   line.rfind("SIGPIPE", 0) == 0) {
            told.push_back(line);
        }
    }
    // The runtime's own descriptors are close-on-exec, and the start closes the
    // one left open besides.
    sigset_t blocked_here;
    sigprocmask(SIG_BLOCK, nullptr, &blocked_here);
    const std::string as_started = sigismember(&blocked_here, SIGPIPE) == 1 ? "yes" : "no";
    EXPECT_EQ(told, (std::vector<std::string>{"kept across a start: 0 1 2 " + left_open, "inherited 0 1 2",
                                              "SIGPIPE blocked: " + as_started}));
}

// With too few descriptors left for the keyboard's X connection or its thread's
// wake pipe, the program says so on standard error and in the critical box over
// the picture, runs none of the game, and ends after OK. The limit is found by
// trying: the smallest under which the window still opens.
TEST_F(RealWindow, AKeyboardThatCannotBeServedIsReportedAndEndsTheProgram)
{
    std::unique_ptr<Probe> probe;
    std::string fault;
    for (int descriptors = 3; descriptors <= 32 && fault.empty(); ++descriptors) {
        probe = std::make_unique<Probe>("keys", descriptors);
        const auto until = Clock::now() + 20s;
        while (fault.empty() && !probe->wait_for("ready", 0ms) && !probe->exit_code(100ms) && Clock::now() < until) {
            for (const auto& line : probe->lines()) {
                if (line.rfind("The keyboard could not be", 0) == 0) {
                    fault = line;
                }
            }
        }
    }
    ASSERT_FALSE(fault.empty()) << "no limit left the window without its keyboard";
    auto expected = std::make_unique<display::Frame>();
    for (auto& pixel : expected->pixel) {
        pixel = display::rgb(0, 0, 0);
    }
    const Box box{"Critical Error", {fault}, false};
    draw_box(*expected, box);
    expect_picture(*probe, [&](int x, int y) { return rgb_of(expected->pixel[y * 640 + x]); });
    EXPECT_FALSE(probe->wait_for("ready", 0ms));  // none of the game ran
    const Rect& ok = layout_box(box).buttons[0];
    type("mousemove --sync " + std::to_string(ok.x + ok.width / 2) + " " + std::to_string(ok.y + ok.height / 2) +
         " click 1");
    EXPECT_EQ(probe->exit_code(), 0);
}

TEST_F(RealWindow, ClosingTheWindowAnswersTheReportNo)
{
    Probe probe("error");
    expect_report_box(probe);
    ASSERT_FALSE(HasFailure()) << "the report is not up";
    close_window(probe);
    EXPECT_EQ(probe.exit_code(), 0);
    EXPECT_FALSE(probe.wait_for("continued", 0ms));
}

}  // namespace
}  // namespace platform::window
