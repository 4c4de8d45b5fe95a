// The game state: created all zero when the program starts.
#include "gameplay/game_state.h"

#include "platform/platform.h"
#include "platform/steps.h"

using namespace platform;

// The build names the executable and gives the game the same name.
const Text own_executable = VORPEX_OWN_EXECUTABLE;

// Settings and counters of the frame loop
float creature_count;
float leg_length;
float turn_step;
float move_delay;
float standing_delay;
float move_tick;
float game_mode;

// The car
CarPosition car;
float heading;
float step_x, step_y;
float corner1_x, corner2_x, corner3_x, corner4_x;
float corner1_y, corner2_y, corner3_y, corner4_y;
float cabin1_x, cabin2_x, cabin3_x, cabin4_x;
float cabin1_y, cabin2_y, cabin3_y, cabin4_y;
float prev_car_x, prev_car_y;
float erased_by_turn;
ImageBuffer<1001> car_background;

// The keyboard
float play_started;
Text typed_text;

// Creatures, police creatures and the bomb
Array<CreatureSlot, 0, 6> creatures;
Array<CreatureSlot, 0, 200> police;
float police_count;
float prev_creature_x, prev_creature_y;
Array<float, 0, 2> bomb_pos;
ImageBuffer<201> bomb_background;

// The images
ImageBuffer<1001> creature_image_up, creature_image_right, creature_image_down, creature_image_left;
ImageBuffer<1001> police_image_up, police_image_right, police_image_down, police_image_left;
ImageBuffer<101> blank_image;
ImageBuffer<101> splat_image;
ImageBuffer<201> bomb_image;

// Scoring
float score;
float kills_since_police;
float kills_since_bomb;
float hit_index;

namespace {

void zero_every_number()
{
    creature_count = 0;
    leg_length = 0;
    turn_step = 0;
    move_delay = 0;
    standing_delay = 0;
    move_tick = 0;
    game_mode = 0;

    heading = 0;
    step_x = 0;
    step_y = 0;
    corner1_x = corner2_x = corner3_x = corner4_x = 0;
    corner1_y = corner2_y = corner3_y = corner4_y = 0;
    cabin1_x = cabin2_x = cabin3_x = cabin4_x = 0;
    cabin1_y = cabin2_y = cabin3_y = cabin4_y = 0;
    prev_car_x = 0;
    prev_car_y = 0;
    erased_by_turn = 0;

    play_started = 0;

    police_count = 0;
    prev_creature_x = 0;
    prev_creature_y = 0;

    score = 0;
    kills_since_police = 0;
    kills_since_bomb = 0;
    hit_index = 0;
}

// A buffer of zeros holds an empty image: width 0, height 0.
void zero_every_array()
{
    creatures = {};
    police = {};
    bomb_pos = {};
    car_background = {};
    bomb_background = {};
    creature_image_up = {};
    creature_image_right = {};
    creature_image_down = {};
    creature_image_left = {};
    police_image_up = {};
    police_image_right = {};
    police_image_down = {};
    police_image_left = {};
    blank_image = {};
    splat_image = {};
    bomb_image = {};
}

}  // namespace

void reset_game_state()
{
    ENTER_ROUTINE;
    STEP(zero_every_number());
    STEP(typed_text = "");
    STEP(zero_every_array());
    STEP(car = CarPosition{});
    STEP(close_files());
}
