// The program's folder: the folder of the running executable is made the current
// one, so that the game finds the files it names beside the executable, wherever
// it was started from.
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/runtime.h"

namespace platform::runtime {

void enter_program_folder()
{
    char path[PATH_MAX + 1];
    const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0) {
        return;
    }
    std::string executable(path, static_cast<std::size_t>(length));
    const std::size_t slash = executable.rfind('/');
    if (slash == std::string::npos) {
        return;
    }
    const std::string folder = slash == 0 ? "/" : executable.substr(0, slash);
    if (chdir(folder.c_str()) != 0) {
        return;  // the game then finds its files where it was started
    }
}

}  // namespace platform::runtime
