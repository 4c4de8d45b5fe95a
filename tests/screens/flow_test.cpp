// The whole way round: the menu, the table from the menu, the instructions,
// play until a police creature is hit, the game over, a name in the table, and
// the restart, which begins again at the menu with the new table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "screens/screens.h"
#include "tests/screens/screens_support.h"

namespace {

using namespace screens_test;
using headless::Key;
using namespace platform::literals;

TEST(WholeGame, FromTheMenuThroughPlayAndGameOverToTheTableAndTheRestart)
{
    const fs::path folder = fs::temp_directory_path() / ("vorpex-flow-" + std::to_string(getpid()));
    fs::create_directories(folder);
    copy_shipped_table(folder);
    create_own_executable(folder);
    headless::Options options;
    options.program_folder = folder;
    {
        headless::Session session(options);
        session.start(run_game);
        session.run_until_key_wait();
        ASSERT_EQ(session.graphics_text(9, 15, 3), "PEX");
        const std::vector<std::uint8_t> menu = screen_pixels(session);

        // The table from the menu, and back.
        session.tap(Key::digit_2);
        session.run_until_key_wait();
        EXPECT_EQ(session.graphics_text(3, 10, 19), "10 PARASTA KAAHARIA");
        session.tap(Key::enter);
        session.run_until_key_wait();
        EXPECT_EQ(screen_pixels(session), menu);

        // The instructions, then the first picture, which waits for an arrow.
        session.tap(Key::digit_1);
        session.run_until_key_wait();
        ASSERT_EQ(session.screen_mode(), platform::MODE_TEXT);
        EXPECT_EQ(trimmed_row(session, 14), Text("saat yhden pisteen! Onnea matkaan!!!"_cp437));
        session.tap(Key::enter);
        session.run_until_key_wait();
        ASSERT_EQ(session.screen_mode(), platform::MODE_GRAPHICS);
        session.tap(Key::up);
        session.run_frames(3);
        ASSERT_NE(move_delay, standing_delay);

        // A police creature just ahead of the car, coming towards it.
        score = 300;
        police_count = 1;
        police(1) = CreatureSlot{static_cast<std::int16_t>(car.x + 14), static_cast<std::int16_t>(car.y - 5),
                                 static_cast<std::int16_t>(DIR_LEFT), 0};
        int frames = 0;
        while (session.screen_mode() == platform::MODE_GRAPHICS && frames < 100) {
            session.run_until_key_wait();
            ++frames;
        }
        ASSERT_EQ(session.screen_mode(), platform::MODE_TEXT) << "no game over after " << frames << " frames";
        EXPECT_EQ(trimmed_row(session, 10), "              GAME OVER");
        // The fade has given the default palette back.
        EXPECT_EQ(session.palette(1), (headless::Session::Rgb{0, 0, 42}));

        // 300 beats the best of the shipped table: a name for place 1.
        session.tap(Key::enter);
        session.run_until_key_wait();
        EXPECT_EQ(trimmed_row(session, 2), "NIMESI:");
        session.type("Testaaja");
        session.tap(Key::enter);
        session.run_until_key_wait();
        EXPECT_EQ(trimmed_row(session, 7), "Testaaja                      300");
        EXPECT_TRUE(session.started_programs().empty());
        session.tap(Key::enter);
        session.run_until_end();
        EXPECT_EQ(session.started_programs(), std::vector<std::string>{test_support::own_executable});
        EXPECT_EQ(session.exit_code(), 0);
        EXPECT_TRUE(session.reports().empty());
    }
    std::string expected = shipped_table();
    expected.replace(0, expected.find("\r\n", expected.find("\r\n") + 2) + 2, "Testaaja\r\n 300 \r\n");
    EXPECT_EQ(read_file(folder / "SCORES.DAT"), expected);
    {
        // The new program: its menu, and the table with the new name first.
        headless::Session session(options);
        session.start(run_game);
        session.run_until_key_wait();
        EXPECT_EQ(session.graphics_text(9, 15, 3), "PEX");
        EXPECT_EQ(score, 0);
        session.tap(Key::digit_2);
        session.run_until_key_wait();
        EXPECT_EQ(session.graphics_text(7, 1, 8), "Testaaja");
        session.tap(Key::enter);
        session.run_until_key_wait();
        session.tap(Key::digit_3);
        session.run_until_key_wait();
        session.tap(Key::j);
        session.run_until_key_wait();
        session.tap(Key::enter);
        session.run_until_end();
        EXPECT_EQ(session.exit_code(), 0);
    }
    fs::remove_all(folder);
}

}  // namespace
