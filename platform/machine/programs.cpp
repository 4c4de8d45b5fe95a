// Starting a program by its file name, as the old game restarts itself: the new
// program begins afresh and this one ends.
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/machine/runtime_internal.h"
#include "platform/platform.h"
#include "platform/steps.h"

extern char** environ;

namespace platform {

namespace {

// A new process, with no arguments and this program's environment.
bool spawn_program(const Text& /*name*/, const std::string& path)
{
    std::string program = path;
    char* arguments[] = {program.data(), nullptr};
    pid_t child = 0;
    return posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ) == 0;
}

internal::ProgramStarter program_starter = spawn_program;

}  // namespace

namespace internal {

void set_program_starter(ProgramStarter starter)
{
    program_starter = starter ? std::move(starter) : ProgramStarter(spawn_program);
}

void reset_programs()
{
    program_starter = spawn_program;
}

}  // namespace internal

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
    if (internal::host_path(old_name, path) != 0 || !program_starter(name, path)) {
        raise_error(53);
        return;
    }
    end_program();
}

}  // namespace platform
