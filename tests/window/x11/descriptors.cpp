// Started by the probe through run_program: prints the descriptors that it
// inherited, as one line ("inherited 0 1 2"), and whether it inherited SIGPIPE
// blocked ("SIGPIPE blocked: no"), on the standard output that it shares with
// the probe.
#include <dirent.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main()
{
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) {
        std::printf("inherited: /proc/self/fd cannot be read\n");
        return 1;
    }
    const int own = dirfd(folder);
    std::vector<int> descriptors;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const int descriptor = std::atoi(entry->d_name);
        if (descriptor != own) {
            descriptors.push_back(descriptor);
        }
    }
    closedir(folder);
    std::sort(descriptors.begin(), descriptors.end());
    std::string line = "inherited";
    for (const int descriptor : descriptors) {
        line += " " + std::to_string(descriptor);
    }
    std::printf("%s\n", line.c_str());
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    std::printf("SIGPIPE blocked: %s\n", sigismember(&blocked, SIGPIPE) == 1 ? "yes" : "no");
    return 0;
}
