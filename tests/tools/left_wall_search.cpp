// Searches a script of arrows that brings the car's centre to column 17 at the
// left wall, and prints it as the table that tests/gameplay/left_wall_test.cpp
// plays; not a test.
//   left_wall_search
// The centre reaches column 17 only from column 18, with a heading of about 1.954
// to 1.969 radians (mod 2 pi) at the step and a turn to the left in the same
// frame. Turns of 0.1 from the start heading of 0.1 reach that band only after
// whole turns round, each of which moves the headings they give by about 0.017
// against the steps of 0.1. The counts of turns on the spot below leave the car
// heading about 3.27 radians, to the left wall and a little down, with the
// headings of its later turns in that band; at the wall it turns at random.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "gameplay/game_state.h"
#include "platform/headless/headless.h"
#include "tests/gameplay/arrow_keys.h"
#include "tests/gameplay/frame_session.h"

namespace {

using namespace frame_session;

double wrapped(double angle)
{
    return std::remainder(angle, 2 * std::numbers::pi);
}

// The script as the table's entries: each arrow with the frames it lasts.
std::string encoded(const std::vector<char>& script)
{
    std::string text;
    for (std::size_t i = 0; i < script.size();) {
        std::size_t run = 1;
        while (i + run < script.size() && script[i + run] == script[i]) {
            ++run;
        }
        text += "{'" + std::string(1, script[i]) + "', " + std::to_string(run) + "}, ";
        i += run;
    }
    return text;
}

}  // namespace

int main()
{
    std::mt19937 random(17);
    for (const int standing_turns : {-94, -96, 283, 281, -471, -473}) {
        for (int trial = 0; trial < 500; ++trial) {
            Session session;
            start_to_first_picture(session, [] { creature_count = 0; });
            ArrowKeys keys(session);
            std::vector<char> script;
            const auto frame = [&](char arrow) {
                keys.set(arrow);
                script.push_back(arrow);
                session.run_frames(1);
            };
            for (int i = 0; i < std::abs(standing_turns); ++i) {
                frame(standing_turns < 0 ? 'L' : 'R');
            }
            frame('U');
            int same_x = 0;
            while (same_x < 2 && car.y < 150) {
                const std::int16_t x = car.x;
                frame('.');
                same_x = car.x == x ? same_x + 1 : 0;
            }
            bool found = false;
            for (int i = 0; i < 60 && car.y < 160 && !found; ++i) {
                const double h = wrapped(heading);
                char arrow = "LLR."[std::uniform_int_distribution<int>(0, 3)(random)];
                if (h > 2.4) {
                    arrow = 'L';
                } else if (h < 1.75) {
                    arrow = 'R';
                }
                frame(arrow);
                found = car.x == 17;
            }
            if (found) {
                std::printf("%d turns, trial %d: %s\n", standing_turns, trial, encoded(script).c_str());
                return 0;
            }
        }
    }
    std::fprintf(stderr, "no script found\n");
    return 1;
}
