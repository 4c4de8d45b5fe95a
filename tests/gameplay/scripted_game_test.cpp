// A short game at noon, driven as a player would: the car chases the creatures,
// runs six of them over, meets the police creature that the sixth brings, and
// the game ends through the game-over screen, the top-ten table and the restart.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "frame_session.h"
#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/support/files.h"
#include "tests/support/program_folder.h"

namespace {

using namespace frame_session;

// The splat left by a kill, 8x7 (0 or red 4), as the images give it.
constexpr int splat[7][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 4, 4, 4, 0, 0}, {0, 0, 4, 4, 4, 4, 4, 0}, {0, 4, 4, 4, 4, 4, 4, 4},
    {4, 0, 4, 4, 4, 4, 4, 0}, {0, 0, 0, 4, 4, 4, 0, 0}, {0, 0, 0, 4, 4, 4, 4, 4},
};

// Where a slot stands after one walk step, when it does not turn.
CreatureSlot walked(CreatureSlot slot)
{
    if (slot.steps > 30) {
        return slot;
    }
    CreatureSlot moved = slot;
    moved.x = static_cast<std::int16_t>(moved.x + (slot.dir == 2) - (slot.dir == 4));
    moved.y = static_cast<std::int16_t>(moved.y + (slot.dir == 3) - (slot.dir == 1));
    if (moved.x <= 12 || moved.x > 289 || moved.y <= 9 || moved.y > 167) {
        return slot;
    }
    return moved;
}

bool in_box(float px, float py, int x, int y)
{
    return px >= x && x + 10 >= px && py >= y && y + 10 >= py;
}

// Lets the game run to the next frame's keyboard reading (or to a screen that
// waits for a key, the game-over screen): the frame's drawing and its wait are done.
void next_frame(Session& session)
{
    const auto before = session.elapsed_ms();
    do {
        session.run_until_key_wait();
    } while (session.elapsed_ms() == before && session.screen_mode() == platform::MODE_GRAPHICS);
}

// The direction the car steps in: the step point lies at heading + 6, its x
// radius 5 and its y radius 3.
double step_angle()
{
    return static_cast<double>(heading) + 6;
}

double wrapped(double angle)
{
    return std::remainder(angle, 2 * std::numbers::pi);
}

// The creature or police creature that the car reaches first, by distance and turning.
struct Target {
    double turn = 0;
    double cost = 1e9;
};
Target aim_at(const CreatureSlot& slot)
{
    const double dx = slot.x + 5 - car.x;
    const double dy = slot.y + 5 - car.y;
    Target target;
    target.turn = wrapped(std::atan2(dy / 3, dx / 5) - step_angle());
    target.cost = std::hypot(dx, dy) / 5 + std::fabs(target.turn) / 0.1;
    return target;
}

enum class Steer { straight, left, right };

class Driver {
public:
    explicit Driver(Session& session) : session_(session) {}

    // Holds left or right while the target lies more than a turn to that side.
    void steer()
    {
        Target best;
        if (police_count > 0) {
            for (int i = 1; i <= police_count; ++i) {
                const Target t = aim_at(police(i));
                best = t.cost < best.cost ? t : best;
            }
        } else {
            for (int i = 1; i <= creature_count; ++i) {
                const Target t = aim_at(creatures(i));
                best = t.cost < best.cost ? t : best;
            }
        }
        const Steer wanted = best.turn > 0.12 ? Steer::right : best.turn < -0.12 ? Steer::left : Steer::straight;
        if (wanted == held_) {
            return;
        }
        if (held_ == Steer::left) {
            session_.release(Key::left);
        } else if (held_ == Steer::right) {
            session_.release(Key::right);
        }
        if (wanted == Steer::left) {
            session_.press(Key::left);
        } else if (wanted == Steer::right) {
            session_.press(Key::right);
        }
        held_ = wanted;
    }

private:
    Session& session_;
    Steer held_ = Steer::straight;
};

void expect_splat(const Session& session, int sx, int sy, int kill)
{
    int checked = 0;
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 8; ++column) {
            const int x = sx + column;
            const int y = sy + row;
            // The car and the figures drawn since cover parts of it.
            bool covered = x >= car.x - 18 && x <= car.x + 18 && y >= car.y - 14 && y <= car.y + 14;
            for (int i = 1; i <= creature_count; ++i) {
                covered =
                    covered || in_box(static_cast<float>(x), static_cast<float>(y), creatures(i).x, creatures(i).y);
            }
            for (int i = 1; i <= police_count; ++i) {
                covered = covered || in_box(static_cast<float>(x), static_cast<float>(y), police(i).x, police(i).y);
            }
            if (!covered) {
                EXPECT_EQ(session.pixel(x, y), splat[row][column])
                    << "kill " << kill << ": splat pixel (" << column << ", " << row << ") at (" << x << ", " << y
                    << ")";
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0) << "kill " << kill << ": the splat at (" << sx << ", " << sy << ") is hidden";
}

TEST(ScriptedGame, ChasesCreaturesAndEndsAtThePoliceCreatureThatTheSixthKillBrings)
{
    Session session;
    create_own_executable(session.program_folder());
    test_support::copy_shipped_table(session.program_folder());

    start_to_first_picture(session);
    // Noon places the creatures where the clock of 43200 puts them.
    const int noon[6][3] = {{155, 83, 1}, {112, 10, 2}, {110, 159, 1}, {66, 158, 3}, {246, 135, 1}, {271, 107, 4}};
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(creatures(i).x, noon[i - 1][0]) << "creature " << i;
        EXPECT_EQ(creatures(i).y, noon[i - 1][1]) << "creature " << i;
        EXPECT_EQ(creatures(i).dir, noon[i - 1][2]) << "creature " << i;
        EXPECT_EQ(session.pixel(creatures(i).x + 5, creatures(i).y + 5), 14) << "creature " << i << " drawn";
    }
    EXPECT_EQ(session.graphics_text(1, 10, 10), "PISTEET: 0");

    session.tap(Key::up);
    Driver driver(session);
    int kills = 0;
    int frames = 0;
    while (session.screen_mode() == platform::MODE_GRAPHICS && frames < 3000) {
        CreatureSlot before[7];
        for (int i = 1; i <= 6; ++i) {
            before[i] = creatures(i);
        }
        driver.steer();
        next_frame(session);
        ++frames;
        if (session.screen_mode() != platform::MODE_GRAPHICS) {
            break;
        }

        // Each kill puts its splat where the creature had walked to, and the
        // slot comes back at a new spot in the next frame.
        for (int i = 1; i <= 6; ++i) {
            const CreatureSlot now = creatures(i);
            if (std::abs(now.x - before[i].x) + std::abs(now.y - before[i].y) > 1) {
                ++kills;
                const CreatureSlot hit = walked(before[i]);
                expect_splat(session, hit.x, hit.y, kills);
                EXPECT_TRUE(now.x >= 13 && now.x <= 280 && now.y >= 10 && now.y <= 160) << "kill " << kills;
                EXPECT_EQ(now.steps, 0) << "kill " << kills;
            }
        }
        ASSERT_EQ(score, static_cast<float>(kills)) << "frame " << frames;
        EXPECT_EQ(kills_since_police, static_cast<float>(kills % 6)) << "frame " << frames;
        EXPECT_EQ(kills_since_bomb, static_cast<float>(kills % 30)) << "frame " << frames;
        EXPECT_EQ(police_count, static_cast<float>(kills / 6)) << "frame " << frames;
        EXPECT_EQ(bomb_pos(1), 0.0f);
        const std::string line = "PISTEET: " + std::to_string(kills);
        EXPECT_EQ(session.graphics_text(1, 10, static_cast<int>(line.size())), line) << "frame " << frames;
        EXPECT_EQ(creatures(0).x, 0);
        EXPECT_EQ(police(0).x, 0);
        EXPECT_EQ(car.spare, 0);
    }
    ASSERT_EQ(session.screen_mode(), platform::MODE_TEXT) << "no police creature met in " << frames << " frames";

    // The kills of the last pass are counted before the police creature is met.
    EXPECT_GE(score, 6.0f);
    EXPECT_GE(police_count, 1.0f);
    bool touched = false;
    for (int i = 1; i <= police_count; ++i) {
        const CreatureSlot& p = police(i);
        touched = touched || in_box(corner1_x, corner1_y, p.x, p.y) || in_box(corner2_x, corner2_y, p.x, p.y) ||
                  in_box(step_x, step_y, p.x, p.y);
    }
    EXPECT_TRUE(touched) << "the probes of the last step lie in no police creature's box";
    EXPECT_NE(session.text_row(10).find("GAME OVER"), std::string::npos);

    // The game over, the table with the new name, and the restart.
    const float final_score = score;
    session.tap(Key::enter);
    session.run_until_key_wait();  // the name for the table
    session.type("AJAJA\r");
    session.run_until_key_wait();  // the table waits for Enter
    session.tap(Key::enter);
    session.run_until_end();
    ASSERT_EQ(session.started_programs().size(), 1u);
    EXPECT_EQ(session.started_programs()[0], test_support::own_executable);
    const std::string bytes = test_support::read_file(session.program_folder() / "SCORES.DAT");
    EXPECT_NE(bytes.find("AJAJA\r\n " + std::to_string(static_cast<int>(final_score)) + " \r\n"), std::string::npos)
        << bytes;
}

}  // namespace
