// The keyboard during play: the wait for the first arrow key, turning and
// starting, the pause, the restart and the cheat word.
#include <gtest/gtest.h>

#include "frame_session.h"
#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/headless/headless.h"

namespace {

using namespace frame_session;

// The six places of a game started at noon.
struct Place {
    std::int16_t x, y, dir;
};
constexpr Place noon_places[] = {{155, 83, 1}, {112, 10, 2},  {110, 159, 1},
                                 {66, 158, 3}, {246, 135, 1}, {271, 107, 4}};

bool creatures_at_noon_places()
{
    for (int i = 1; i <= 6; ++i) {
        const Place& place = noon_places[i - 1];
        if (creatures(i).x != place.x || creatures(i).y != place.y || creatures(i).dir != place.dir) {
            return false;
        }
    }
    return true;
}

TEST(KeyboardFirstPicture, StandsStillUntilAnArrowKey)
{
    Session session;
    start_to_first_picture(session);
    ASSERT_TRUE(creatures_at_noon_places());
    const auto waited_since = session.elapsed_ms();

    // Letters and the down arrow do not end the wait.
    session.type("x");
    session.run_until_key_wait();
    session.tap(Key::down);
    session.run_until_key_wait();
    session.tap(Key::d);
    session.run_until_key_wait();
    EXPECT_EQ(play_started, 0.0f);
    EXPECT_EQ(session.elapsed_ms(), waited_since);  // no frame's wait was reached
    EXPECT_TRUE(creatures_at_noon_places());
    EXPECT_EQ(heading, 0.1f);
    EXPECT_EQ(move_delay, 10.0f);
    EXPECT_EQ(session.pixel(100, 50), 1);  // the car stands drawn
    // Every key taken is appended, the down arrow's two bytes among them.
    EXPECT_EQ(typed_text, std::string("X") + '\0' + char{80} + "D");

    // P pauses; the key that ends the pause is dropped, and the wait goes on.
    session.tap(Key::p);
    session.run_until_key_wait();
    session.tap(Key::q);
    session.run_until_key_wait();
    EXPECT_EQ(play_started, 0.0f);
    EXPECT_EQ(typed_text, std::string("X") + '\0' + char{80} + "DP");
    EXPECT_TRUE(creatures_at_noon_places());

    session.tap(Key::up);
    session.run_frames(1);
    EXPECT_EQ(play_started, 1.0f);
    EXPECT_EQ(move_delay, 0.0f);
    EXPECT_EQ(car.x, 105);
    EXPECT_EQ(car.y, 49);
    EXPECT_NEAR(step_x, 109.916, 0.0005);  // the next step point, computed at the frame's top
    EXPECT_NEAR(step_y, 48.454, 0.0005);
    EXPECT_FALSE(creatures_at_noon_places());
}

TEST(KeyboardFirstPicture, LeftAsTheFirstKeyTurnsOnceAndTheCarStands)
{
    Session session;
    start_to_first_picture(session);
    session.tap(Key::left);
    session.run_frames(1);
    EXPECT_EQ(heading, 0.0f);
    EXPECT_EQ(play_started, 1.0f);
    EXPECT_EQ(move_delay, 10.0f);
    EXPECT_EQ(erased_by_turn, 0.0f);           // looked at and set back by the standing car's frame
    EXPECT_FALSE(creatures_at_noon_places());  // the creatures walk

    session.run_frames(10);
    EXPECT_EQ(heading, 0.0f);  // released: the break code turns nothing
    EXPECT_EQ(car.x, 100);
    EXPECT_EQ(car.y, 50);
    // Drawn at heading 0: corner 1 lies exactly at (117, 50), under the front edge.
    EXPECT_EQ(session.pixel(117, 50), 8);
    EXPECT_EQ(session.pixel(118, 50), 14);
}

// The codes of the keys released on the menu and the instructions screen are
// read one a pass before the arrow's; the wait takes a code in every pass, so it
// never idles while they last.
TEST(KeyboardFirstPicture, PassesTheScanCodesQueuedOnTheMenuWithoutIdling)
{
    Session session;
    start_to_first_picture(session, [&session] {
        for (int i = 0; i < 300; ++i) {
            session.key_up(i % 2 == 0 ? 2 : 28);  // the releases of 1 and Enter, in turn
        }
    });
    const std::int64_t idle_before = session.idle_waits();
    session.tap(Key::left);  // the queue is full: the arrow's code is the last of 256
    session.run_frames(1);
    EXPECT_EQ(heading, 0.0f);
    EXPECT_EQ(play_started, 1.0f);
    EXPECT_EQ(session.idle_waits(), idle_before);
}

// Each frame calls read_key twice between its delays, in its pass and in the
// drain: play never idles, whether keys come or not.
TEST(KeyboardFrames, PlayNeverIdlesInReadKey)
{
    Session session;
    start_to_first_picture(session, [] { creature_count = 0; });
    const std::int64_t idle_before = session.idle_waits();
    session.tap(Key::up);
    session.run_frames(5);
    session.press(Key::left);
    for (int frame = 0; frame < 10; ++frame) {
        session.tap(frame % 2 == 0 ? Key::a : Key::b);
        session.run_frames(1);
    }
    session.release(Key::left);
    session.run_frames(20);
    EXPECT_EQ(session.idle_waits(), idle_before);
    EXPECT_EQ(move_delay, 0.0f);
}

TEST(KeyboardTurning, AHeldArrowTurnsOnceEveryFrame)
{
    Session session;
    start_to_first_picture(session);
    session.press(Key::left);
    session.run_frames(10);
    float expected = 0.1f;
    for (int frame = 0; frame < 10; ++frame) {
        expected = expected - 0.1f;
    }
    EXPECT_EQ(heading, expected);
    EXPECT_EQ(move_delay, 10.0f);
    session.release(Key::left);
    session.run_frames(3);
    EXPECT_EQ(heading, expected);

    session.press(Key::right);
    session.run_frames(4);
    for (int frame = 0; frame < 4; ++frame) {
        expected = expected + 0.1f;
    }
    EXPECT_EQ(heading, expected);
    EXPECT_EQ(car.x, 100);
    EXPECT_EQ(car.y, 50);
}

TEST(KeyboardRestart, EscapeInTheFirstPictureStartsTheGameAfresh)
{
    Session session;
    create_own_executable(session.program_folder());
    start_to_first_picture(session);
    session.tap(Key::escape);
    session.run_until_key_wait();  // the frame loop would wait for the next key
    EXPECT_TRUE(session.ended());
    ASSERT_EQ(session.started_programs().size(), 1u);
    EXPECT_EQ(session.started_programs()[0], test_support::own_executable);
    EXPECT_TRUE(session.reports().empty());
}

TEST(KeyboardRestart, EscapeDuringPlayStartsTheGameAfresh)
{
    Session session;
    create_own_executable(session.program_folder());
    start_to_first_picture(session, [] { creature_count = 0; });
    session.tap(Key::up);
    session.run_frames(5);
    session.tap(Key::escape);
    session.run_until_end();
    ASSERT_EQ(session.started_programs().size(), 1u);
    EXPECT_EQ(session.started_programs()[0], test_support::own_executable);
}

TEST(KeyboardRestart, WithoutTheExecutableTheErrorIsReportedAndPlayGoesOn)
{
    Session session;
    start_to_first_picture(session);
    session.tap(Key::escape);
    session.run_until_key_wait();
    ASSERT_EQ(session.reports().size(), 1u);
    EXPECT_EQ(session.reports()[0].number, 53);
    EXPECT_FALSE(session.ended());
    EXPECT_EQ(play_started, 0.0f);  // still waiting for an arrow key
    session.tap(Key::up);
    session.run_frames(2);
    EXPECT_EQ(move_delay, 0.0f);
}

TEST(KeyboardRestart, AnEscapeBehindAnArrowKeyInOneFrameIsLost)
{
    Session session;
    create_own_executable(session.program_folder());
    start_to_first_picture(session, [] { creature_count = 0; });
    session.tap(Key::up);
    session.run_frames(3);
    const float before = heading;
    session.tap(Key::left);
    session.tap(Key::escape);
    session.run_frames(5);
    EXPECT_EQ(heading, before - 0.1f);
    EXPECT_TRUE(session.started_programs().empty());
    EXPECT_FALSE(session.ended());

    session.tap(Key::escape);
    session.run_until_end();
    EXPECT_EQ(session.started_programs().size(), 1u);
}

TEST(KeyboardPause, PDuringPlayHoldsEverythingUntilTheNextKey)
{
    Session session;
    start_to_first_picture(session, [] { creature_count = 0; });
    session.tap(Key::up);
    session.run_frames(3);
    session.tap(Key::p);
    session.run_until_key_wait();
    const CarPosition paused_at = car;
    const auto paused_since = session.elapsed_ms();
    session.run_until_key_wait();
    EXPECT_EQ(session.elapsed_ms(), paused_since);
    // The key that ends the pause is dropped, but its make code waits in the
    // port behind P's break code and turns the car two frames later.
    session.tap(Key::right);
    session.run_frames(1);
    EXPECT_EQ(car.x, paused_at.x + 5);
    EXPECT_EQ(heading, 0.1f);
    session.run_frames(2);
    EXPECT_EQ(heading, 0.1f + 0.1f);
    EXPECT_EQ(typed_text.back(), 'P');
}

TEST(KeyboardFrames, OnlyTheFirstOfTwoKeysInOneFrameIsTaken)
{
    Session session;
    start_to_first_picture(session, [] { creature_count = 0; });
    session.tap(Key::up);
    session.run_frames(2);
    const std::string before = typed_text;
    session.tap(Key::a);
    session.tap(Key::b);
    session.run_frames(3);
    EXPECT_EQ(typed_text, before + "A");
}

struct CheatCase {
    const char* name;
    const char* before_p;     // typed while the first picture waits, up to and with the P
    const char* after_pause;  // the key that ends the pause, then the rest
    float creature_count_after;
    const char* typed_after;
};

TEST(KeyboardCheatWord, TakesEffectOnlyTypedFirstWithOneKeyAfterItsP)
{
    const CheatCase cases[] = {
        {"small letters, one key after the P", "snorglewimp", "xdufter", 0, ""},
        {"capitals, one key after the P", "SNORGLEWIMP", "ZDUFTER", 0, ""},
        {"straight through", "snorglewimp", "dufter", 6, "SNORGLEWIMPUFTER"},
        {"after another key", "qsnorglewimp", "xdufter", 6, "QSNORGLEWIMPDUFTER"},
    };
    for (const CheatCase& c : cases) {
        Session session;
        start_to_first_picture(session);
        session.type(c.before_p);
        session.run_until_key_wait();  // paused at the P
        session.type(c.after_pause);
        session.run_until_key_wait();
        EXPECT_EQ(creature_count, c.creature_count_after) << c.name;
        EXPECT_EQ(typed_text, c.typed_after) << c.name;
        EXPECT_EQ(play_started, 0.0f) << c.name;

        session.tap(Key::up);
        session.run_frames(20);
        if (c.creature_count_after == 0) {
            // Frozen: never moved again, their last pictures stay on the field.
            EXPECT_TRUE(creatures_at_noon_places()) << c.name;
            EXPECT_EQ(session.pixel(155 + 5, 83 + 5), 14) << c.name;
        } else {
            EXPECT_FALSE(creatures_at_noon_places()) << c.name;
        }
    }
}

}  // namespace
