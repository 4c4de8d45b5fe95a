// The command line: the arguments after the program's name, as the front end
// gives them and as the game reads them with command_line.
#include "platform/machine/internal.h"
#include "platform/platform.h"
#include "platform/runtime.h"

namespace platform {

namespace {

Text arguments_line;

}  // namespace

namespace runtime {

void set_command_line(int argc, const char* const* argv)
{
    arguments_line.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            arguments_line += ' ';
        }
        arguments_line += argv[i];
    }
}

}  // namespace runtime

Text command_line()
{
    return arguments_line;
}

void machine::reset_command_line()
{
    arguments_line.clear();
}

}  // namespace platform
