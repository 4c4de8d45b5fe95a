// Vorpex: the game's executable.
#include "gameplay/gameplay.h"
#include "platform/window/window.h"

int main(int argc, char** argv)
{
    return platform::window::run(argc, argv, run_game);
}
