// The whole state of the game: one fixed set of global variables, created all
// zero, reset once by run_game at start-up and then read and written by name.
//
// Every number is a single-precision float, counters, flags and indices
// included; only the fields of the two records are 16-bit integers. Arrays are
// indexed from their lower bound as dimensioned, through the subscript check.
#pragma once

#include <cstdint>

#include "platform/arrays.h"
#include "platform/image_buffer.h"
#include "platform/platform.h"
#include "platform/text.h"

struct CreatureSlot {
    std::int16_t x;      // left column of the 11x11 picture; 0: an empty slot
    std::int16_t y;      // top row of the picture
    std::int16_t dir;    // DIR_UP, DIR_RIGHT, DIR_DOWN, DIR_LEFT; DIR_NONE when empty
    std::int16_t steps;  // one-pixel moves since the last turn, 0 to 31
};

struct CarPosition {
    std::int16_t x;      // column of the car's centre
    std::int16_t y;      // row of the car's centre
    std::int16_t spare;  // never read or written
};

// Shared constants
inline constexpr float DIR_NONE = 0;
inline constexpr float DIR_UP = 1;
inline constexpr float DIR_RIGHT = 2;
inline constexpr float DIR_DOWN = 3;
inline constexpr float DIR_LEFT = 4;

inline constexpr float MODE_NORMAL = 0;
inline constexpr float MODE_ONE_POLICE = 1;
inline constexpr float MODE_FIFTY_POINTS = 2;
inline constexpr float MODE_BOMB_EVERY_KILL = 3;
inline constexpr float MODE_NO_POLICE = 4;

inline constexpr int SCAN_UP = 72;
inline constexpr int SCAN_LEFT = 75;
inline constexpr int SCAN_RIGHT = 77;

// The game's own executable, which Escape and the game over start afresh: its
// file name in the program's folder.
extern const platform::Text own_executable;

// Settings and counters of the frame loop
extern float creature_count;
extern float leg_length;
extern float turn_step;
extern float move_delay;
extern float standing_delay;
extern float move_tick;
extern float game_mode;

// The car
extern CarPosition car;
extern float heading;
extern float step_x, step_y;
extern float corner1_x, corner2_x, corner3_x, corner4_x;
extern float corner1_y, corner2_y, corner3_y, corner4_y;
extern float cabin1_x, cabin2_x, cabin3_x, cabin4_x;
extern float cabin1_y, cabin2_y, cabin3_y, cabin4_y;
extern float prev_car_x, prev_car_y;
extern float erased_by_turn;
extern platform::ImageBuffer<1001> car_background;

// The keyboard
extern float play_started;
extern platform::Text typed_text;

// Creatures, police creatures and the bomb
extern platform::Array<CreatureSlot, 0, 6> creatures;
extern platform::Array<CreatureSlot, 0, 200> police;
extern float police_count;
extern float prev_creature_x, prev_creature_y;
extern platform::Array<float, 0, 2> bomb_pos;
extern platform::ImageBuffer<201> bomb_background;

// The images, built once before the menu
extern platform::ImageBuffer<1001> creature_image_up, creature_image_right, creature_image_down, creature_image_left;
extern platform::ImageBuffer<1001> police_image_up, police_image_right, police_image_down, police_image_left;
extern platform::ImageBuffer<101> blank_image;
extern platform::ImageBuffer<101> splat_image;
extern platform::ImageBuffer<201> bomb_image;

// Scoring
extern float score;
extern float kills_since_police;
extern float kills_since_bomb;
extern float hit_index;

// A number stored into a 16-bit field: rounded to the nearest whole number,
// ties to even, and cut to the low 16 bits.
inline std::int16_t to_field(float value)
{
    return static_cast<std::int16_t>(platform::round_half_even(value));
}

// The reset: every number 0, the text empty, every array and buffer zero, the
// car at (0, 0), every file closed.
void reset_game_state();
