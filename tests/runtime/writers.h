// Programs that write files beside the test: a rewrite in one call, and a
// process of its own that writes as the test tells it, to be killed or raced.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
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
        // Each side keeps only the ends it uses, so that a writer that ends before
        // it passes the turn back gives the test an end of file at once, as a
        // test that has gone gives the writer one.
        if (pid_ == 0) {
            close_end(to_child_[1]);
            close_end(from_child_[0]);
            body(*this);
            _exit(platform::error_pending() ? 1 : 0);
        }
        if (pid_ < 0) {
            ADD_FAILURE() << "no fork";
        }
        close_end(to_child_[0]);
        close_end(from_child_[1]);
    }
    ~Writer()
    {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int* fd : {&to_child_[0], &to_child_[1], &from_child_[0], &from_child_[1]}) {
            close_end(*fd);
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
    bool go()
    {
        // A writer that has ended reads no more: the write fails, where SIGPIPE
        // would end the test.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        sigset_t before;
        pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
        const bool given = write(to_child_[1], "g", 1) == 1;
        if (!given) {
            const timespec at_once{};
            sigtimedwait(&pipe_signal, nullptr, &at_once);
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return given;
    }
    bool wait_for_turn()
    {
        char done = 0;
        return read(from_child_[0], &done, 1) == 1;
    }
    // Waits for the writer's end; its exit code, or -1 when a signal ended it (or
    // there was no writer: a pid of -1 would name every process).
    int wait_for_end()
    {
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) {
            return -1;
        }
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void kill_now()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
        }
        wait_for_end();
    }

private:
    static void close_end(int& fd)
    {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }

    int to_child_[2] = {-1, -1};
    int from_child_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool waited_ = false;
};

}  // namespace runtime_test
