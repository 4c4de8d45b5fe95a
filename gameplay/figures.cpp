// Putting the creatures, the police creatures and the bomb on the field and
// taking them off. Every put replaces the whole rectangle of its picture, the
// black around a creature's disc included, so what is put later covers what
// was put before: ordinary creatures in slot order, the police over them, the
// bomb over all.
#include "gameplay/game_state.h"
#include "gameplay/gameplay.h"
#include "platform/platform.h"
#include "platform/steps.h"

using namespace platform;

void draw_creatures_and_bomb()
{
    ENTER_ROUTINE;
    float i = 0;
    const float last_creature = creature_count;
    for (i = 1; i <= last_creature; i = i + 1) {
        // A slot emptied by a kill waits for the next frame's respawn.
        if (HOLDS(creatures(i).x != 0)) {
            if (HOLDS(creatures(i).dir == DIR_UP)) {
                STEP(put_image(creatures(i).x, creatures(i).y, creature_image_up));
            }
            if (HOLDS(creatures(i).dir == DIR_RIGHT)) {
                STEP(put_image(creatures(i).x, creatures(i).y, creature_image_right));
            }
            if (HOLDS(creatures(i).dir == DIR_DOWN)) {
                STEP(put_image(creatures(i).x, creatures(i).y, creature_image_down));
            }
            if (HOLDS(creatures(i).dir == DIR_LEFT)) {
                STEP(put_image(creatures(i).x, creatures(i).y, creature_image_left));
            }
        }
    }
    const float last_police = police_count;
    for (i = 1; i <= last_police; i = i + 1) {
        if (HOLDS(police(i).dir == DIR_UP)) {
            STEP(put_image(police(i).x, police(i).y, police_image_up));
        }
        if (HOLDS(police(i).dir == DIR_RIGHT)) {
            STEP(put_image(police(i).x, police(i).y, police_image_right));
        }
        if (HOLDS(police(i).dir == DIR_DOWN)) {
            STEP(put_image(police(i).x, police(i).y, police_image_down));
        }
        if (HOLDS(police(i).dir == DIR_LEFT)) {
            STEP(put_image(police(i).x, police(i).y, police_image_left));
        }
    }
    // Put again every frame, so whatever a passing creature's black block wiped
    // of it comes back.
    if (HOLDS(bomb_pos(1) != 0)) {
        STEP(put_image(bomb_pos(1), bomb_pos(2), bomb_image));
    }
}

// A black block of a creature's size where each creature stands now, whatever
// lies there: the creature's own picture, or the field under it.
void erase_creatures()
{
    ENTER_ROUTINE;
    float i = 0;
    const float last_creature = creature_count;
    for (i = 1; i <= last_creature; i = i + 1) {
        if (HOLDS(creatures(i).x != 0)) {
            STEP(put_image(creatures(i).x, creatures(i).y, blank_image));
        }
    }
    const float last_police = police_count;
    for (i = 1; i <= last_police; i = i + 1) {
        STEP(put_image(police(i).x, police(i).y, blank_image));
    }
}

// The field under the bomb as it was when the bomb was placed.
void erase_bomb()
{
    ENTER_ROUTINE;
    STEP(put_image(bomb_pos(1), bomb_pos(2), bomb_background));
}
