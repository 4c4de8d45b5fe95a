// The game's play: the main routine with its frame loop and every routine that
// a frame calls. Routines take no parameters and return nothing; they work on
// the game state (game_state.h).
#pragma once

void run_game();
void set_start_values();
void compute_car_points();
void save_car_background();
void draw_car();
void fill_car_body();
void erase_car();
void read_keyboard();
void build_images();
void place_creatures();
void respawn_creatures();
void move_creatures();
void draw_creatures_and_bomb();
void erase_creatures();
void erase_bomb();
void check_collisions();
void run_over_creature();
void detonate_bomb();
void draw_playfield_frame();
void print_score_line();
void read_mode_word();
