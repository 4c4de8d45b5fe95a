// Programs that write files beside the test: a rewrite in one call, and a
// process of its own that writes as the test tells it, to be killed or raced.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <vector>

#include "platform/platform.h"

namespace runtime_test {

// Writes each text as a line of file 1 opened for output, and closes it.
inline void rewrite(const platform::Text& name, const std::vector<platform::Text>& lines)
{
    platform::open_file(name, platform::FileMode::output, 1);
    for (const platform::Text& line : lines) {
        platform::print_to_file(1, line, false, true);
    }
    platform::close_files();
}

// A process of its own that runs `body` with the runtime as this process holds
// it, and takes its turns from the test: `body` waits for a go with take_turn()
// and says it is done with pass_turn(). It ends with exit code 0 when no error
// waits for its report.
class Writer {
public:
    explicit Writer(const std::function<void(Writer&)>& body)
    {
        if (pipe(to_child_) != 0 || pipe(from_child_) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            body(*this);
            _exit(platform::error_pending() ? 1 : 0);
        }
    }
    ~Writer()
    {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (const int fd : {to_child_[0], to_child_[1], from_child_[0], from_child_[1]}) {
            close(fd);
        }
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // In the writer.
    void take_turn()
    {
        char go = 0;
        if (read(to_child_[0], &go, 1) != 1) {
            _exit(2);
        }
    }
    void pass_turn() { [[maybe_unused]] const auto said = write(from_child_[1], "d", 1); }

    // In the test: lets the writer go on until it passes the turn back, or
    // (go and then wait_for_turn) does something meanwhile.
    bool run_until_turn() { return go() && wait_for_turn(); }
    bool go() { return write(to_child_[1], "g", 1) == 1; }
    bool wait_for_turn()
    {
        char done = 0;
        return read(from_child_[0], &done, 1) == 1;
    }
    // Waits for the writer's end; its exit code, or -1 when a signal ended it.
    int wait_for_end()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void kill_now()
    {
        kill(pid_, SIGKILL);
        wait_for_end();
    }

private:
    int to_child_[2] = {-1, -1};
    int from_child_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool waited_ = false;
};

}  // namespace runtime_test
