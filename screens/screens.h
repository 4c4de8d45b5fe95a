// The screens around play: the menu and its instructions, the top-ten table and
// its file, the game-over screen with its palette fade, and the quit path.
#pragma once

void show_menu();
void show_top_ten();
void check_score_file();
void show_game_over();
void fade_palette_out();
void show_disclaimer_and_quit();
