// Starting a program by its file name, as the old game restarts itself: the new
// program begins afresh and this one ends.
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/machine/internal.h"
#include "platform/platform.h"
#include "platform/steps.h"

extern char** environ;

namespace platform {

namespace {

// A new process, with no arguments and this program's environment. It inherits
// standard input, output and error alone: whatever else is open here (the X
// connections, the keyboard's wake pipe, the audio device, a file of the game's)
// would otherwise pile up from one restart to the next.
bool spawn_program(const Text& /*name*/, const std::string& path)
{
    std::string program = path;
    char* arguments[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return false;
    }
    pid_t child = 0;
    const bool started = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
                         posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

driver::ProgramStarter program_starter = spawn_program;

}  // namespace

namespace driver {

void set_program_starter(ProgramStarter starter)
{
    program_starter = starter ? std::move(starter) : ProgramStarter(spawn_program);
}

}  // namespace driver

namespace machine {

void reset_programs()
{
    program_starter = spawn_program;
}

}  // namespace machine

void run_program(const Text& name)
{
    if (error_pending()) {
        return;
    }
    // The old name's "/" are folder separators as well.
    Text old_name = name;
    for (char& byte : old_name) {
        if (byte == '/') {
            byte = '\\';
        }
    }
    std::string path;
    if (machine::host_path(old_name, path) != 0 || !program_starter(name, path)) {
        raise_error(ERROR_FILE_NOT_FOUND);
        return;
    }
    end_program();
}

}  // namespace platform
