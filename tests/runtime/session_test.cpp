// The headless driver itself: the turns it takes with the game thread, its
// time-out, its end, and its readings of the screen.
#include "tests/runtime/routines.h"
#include "tests/runtime/runtime_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/driver_hooks.h"

namespace {

using namespace runtime_test;

TEST(Session, RunFramesHoldsTheGameInsideItsDelay)
{
    routines::marks.clear();
    Session session;
    session.start(routines::frame_loop);
    EXPECT_TRUE(routines::marks.empty());  // held until the first run
    session.run_frames(3);
    EXPECT_EQ(routines::marks, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(session.elapsed_ms(), 40);
    session.run_frames();
    EXPECT_EQ(routines::marks.size(), 4u);
    EXPECT_FALSE(session.ended());
    EXPECT_EQ(session.exit_code(), -1);
}

TEST(Session, ACallThatNeverReachesItsPointThrows)
{
    Options options;
    options.timeout_seconds = 0.2;
    Session session(options);
    session.start(routines::read_keys_until_enter);  // waits for keys, never delays
    EXPECT_THROW(session.run_frames(1), std::runtime_error);
    // The session still ends the game when it goes.
}

TEST(Session, TheEndOfTheSessionEndsARunningGame)
{
    {
        Session session;
        session.start(routines::frame_loop);
        session.run_frames(2);
    }
    // A new session finds the machine as a program finds it.
    Session session;
    EXPECT_EQ(platform::read_port(platform::PORT_KEYBOARD_DATA), 129);
    EXPECT_EQ(platform::read_timer(), 43200.0);
    EXPECT_FALSE(platform::event_flag.load());
}

// What a session put in place for the game goes when the session goes: the
// current folder, its own program folder, the command line and the clock.
TEST(Session, TheEndOfTheSessionPutsBackWhatItPutInPlace)
{
    namespace fs = std::filesystem;
    const fs::path before = fs::current_path();
    const platform::runtime::Clock* system_clock = &platform::driver::clock();
    fs::path folder;
    {
        Options options;
        options.arguments = {"VIRBLE", "2"};
        Session session(options);
        folder = session.program_folder();
        EXPECT_EQ(fs::current_path(), folder);
        EXPECT_EQ(platform::command_line(), "VIRBLE 2");
        EXPECT_NE(&platform::driver::clock(), system_clock);
        session.start(routines::frame_loop);
        session.run_frames(2);
    }
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(platform::command_line(), "");
    EXPECT_EQ(&platform::driver::clock(), system_clock);

    // A session that cannot start (its folder cannot be made where a file stands)
    // puts back what it had put in place, and the next one starts.
    const fs::path file = fs::temp_directory_path() / ("vorpex-session-test-" + std::to_string(getpid()));
    std::ofstream(file).put('x');
    Options blocked;
    blocked.program_folder = file / "folder";
    EXPECT_THROW(Session{blocked}, fs::filesystem_error);
    fs::remove(file);
    EXPECT_EQ(fs::current_path(), before);
    Session session;
    EXPECT_EQ(platform::read_timer(), 43200.0);
}

TEST(Session, RunCallsAfterTheEndReturnAtOnce)
{
    Session session;
    session.start([] {});
    EXPECT_FALSE(session.ended());
    EXPECT_EQ(session.exit_code(), -1);
    // The routine reaches no delay: the call returns at the end, and says so.
    session.run_frames(5);
    EXPECT_TRUE(session.ended());
    EXPECT_EQ(session.exit_code(), 0);
    session.run_frames(5);
    session.run_until_key_wait();
    session.run_until_end();
}

TEST(Session, GraphicsTextReadsTheGlyphsOnTheScreen)
{
    Session session;
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    platform::set_text_color(14);
    platform::locate_cursor(25, 3);
    platform::print_text("PISTEET: 57 \x8e", false);
    EXPECT_EQ(session.graphics_text(25, 3, 13), "PISTEET: 57 \x8e");
    EXPECT_EQ(session.graphics_text(25, 1, 2), "  ");
    platform::set_pixel(4, 4, 3);
    EXPECT_EQ(session.graphics_text(1, 1, 1), Text(1, '\0'));  // a lone pixel is no glyph
}

TEST(Session, TypeGivesCapitalsAndSignsWithShift)
{
    Session session;
    session.type("aZ!\n");
    const Text expected[] = {"a", "Z", "!", "\r", ""};
    for (const Text& entry : expected) {
        EXPECT_EQ(platform::read_key(), entry);
    }
    const int codes[] = {30, 158, 42, 44, 172, 170, 42, 2, 130, 170, 28, 156};
    for (const int code : codes) {
        EXPECT_EQ(platform::read_port(platform::PORT_KEYBOARD_DATA), code);
    }
    session.type("\x84");  // ä: no key of its own, delivered with the A key's code
    EXPECT_EQ(platform::read_key(), "\x84");
    EXPECT_EQ(platform::read_port(platform::PORT_KEYBOARD_DATA), 30);
}

TEST(Session, PaletteAsThePortReadsIt)
{
    Session session;
    platform::set_screen_mode(platform::MODE_GRAPHICS);
    EXPECT_EQ(session.palette(14), (Session::Rgb{63, 63, 21}));
    EXPECT_EQ(session.palette_intensity(14), (Session::Rgb{255, 255, 85}));
    platform::write_port(platform::PORT_PALETTE_WRITE_INDEX, 1);
    for (const int component : {1, 32, 63}) {
        platform::write_port(platform::PORT_PALETTE_DATA, component);
    }
    EXPECT_EQ(session.palette(1), (Session::Rgb{1, 32, 63}));
    EXPECT_EQ(session.palette_intensity(1), (Session::Rgb{4, 130, 255}));
}

}  // namespace
