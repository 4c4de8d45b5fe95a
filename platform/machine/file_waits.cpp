// Waiting on pipes and devices. A regular file always has its bytes and its room
// at once; a pipe or a device has them when the program at its other end acts,
// which may be never. So they are opened without blocking and waited for in
// slices, each of which looks at the request to end (the window closed).
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/machine/internal.h"
#include "platform/machine/open_files.h"

namespace platform::machine {

SignalHeld::SignalHeld(int signal) : signal_(signal)
{
    sigemptyset(&held_);
    sigaddset(&held_, signal_);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, signal_) == 1;
    pthread_sigmask(SIG_BLOCK, &held_, &before_);
}

SignalHeld::~SignalHeld()
{
    // What the held calls raised is taken away, not delivered.
    sigset_t pending;
    sigpending(&pending);
    if (!was_pending_ && sigismember(&pending, signal_) == 1) {
        const timespec at_once{};
        sigtimedwait(&held_, nullptr, &at_once);
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void wait_until_ready(int fd, short events)
{
    pollfd ready{fd, events, 0};
    for (;;) {
        stop_if_end_requested();
        const int count = poll(&ready, 1, ready_slice_ms);
        if (count > 0 || (count < 0 && errno != EINTR)) {
            return;
        }
    }
}

int open_without_blocking(const std::string& path, FileMode mode, bool pipe_for_output)
{
    const int flags = mode == FileMode::input ? O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
                                              : O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (;;) {
        const int fd = open(path.c_str(), flags, 0666);
        if (fd >= 0 || errno != ENXIO || !pipe_for_output) {
            return fd;
        }
        // A pipe that no program reads yet: the open waits for a reader.
        stop_if_end_requested();
        poll(nullptr, 0, ready_slice_ms);
    }
}

int FileReader::peek()
{
    if (position_ == length_) {
        ssize_t count = 0;
        for (;;) {
            // A long read ends between two buffers when the program is to end.
            stop_if_end_requested();
            if (waits_) {
                wait_until_ready(fd_, POLLIN);
            }
            count = read(fd_, buffer_, sizeof buffer_);
            if (count >= 0 || (errno != EINTR && errno != EAGAIN)) {
                break;
            }
        }
        if (count < 0) {
            failure_ = errno;
            return fields::READ_FAILED;
        }
        position_ = 0;
        length_ = static_cast<std::size_t>(count);
        if (length_ == 0) {
            return fields::END_OF_FILE;
        }
    }
    return buffer_[position_];
}

void FileReader::advance()
{
    if (position_ < length_) {
        ++position_;
    }
}

bool write_all(int fd, bool waits, const std::string& bytes, int& error_code)
{
    // A pipe whose reader has gone, or a regular file that would pass the file
    // size limit: the write fails as any other (75).
    const SignalHeld signal(waits ? SIGPIPE : SIGXFSZ);
    std::size_t written = 0;
    while (written < bytes.size()) {
        if (waits) {
            wait_until_ready(fd, POLLOUT);
        }
        const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            error_code = errno;
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace platform::machine
