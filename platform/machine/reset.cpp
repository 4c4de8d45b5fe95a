// Back to the machine as a program finds it (reset_machine): each part of the
// runtime puts back its own state, and then the screen is switched on afresh.
#include "platform/machine/internal.h"
#include "platform/runtime.h"

namespace platform {

void machine::reset_runtime()
{
    reset_game_thread();
    reset_command_line();
    reset_errors();
    reset_keyboard();
    reset_files();
    reset_clock();
    reset_programs();
}

void driver::reset_machine()
{
    // The game thread is gone before the screen is made afresh.
    machine::reset_runtime();
    runtime::power_on();
}

}  // namespace platform
