// The file in place: a file that no new file beside it could replace whole is
// written over itself, as the old runtime wrote every file. The old runtime
// emptied it at the open and wrote each line as it came, so a program stopped
// before the close left part of the file; here the output is held until the
// close and written there at once:
// - the file's lock is taken, so that two copies of the game writing one table in
//   place take turns, and the later one's table stands whole;
// - the room for the new contents is reserved first, so that a full disk (or a
//   file size limit) is found before one byte of the old file is overwritten;
// - the new contents are written from the start, the file is cut to their
//   length, and it is flushed to the disk.
// A closed window, No at a report, a critical error or a killed program before
// the close thus leave the old file whole. What can still be lost: a program
// killed, or a disk that fails, during the close's own writes leaves the new
// bytes as far as they came with the rest of the old file after them; and on a
// file system that cannot reserve room a disk that fills up in that moment does
// the same.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "platform/machine/file_errors.h"
#include "platform/machine/internal.h"
#include "platform/machine/open_files.h"

namespace platform::machine {

namespace {

// Waits for the file's lock, in slices that look at the request to end. A file
// system without locks lets the file be written without one.
void lock_file(int fd)
{
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR)) {
            return;
        }
        stop_if_end_requested();
        poll(nullptr, 0, ready_slice_ms);
    }
}

// The room for `length` bytes from the start: 0, or the errno of a disk that has
// not got it. A file system that cannot reserve room says nothing here.
int reserve_room(int fd, off_t length)
{
    rlimit size_limit{};
    if (getrlimit(RLIMIT_FSIZE, &size_limit) == 0 && size_limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(length) > size_limit.rlim_cur) {
        return EFBIG;
    }
    if (length == 0) {
        return 0;
    }
    for (;;) {
        if (fallocate(fd, 0, 0, length) == 0) {
            return 0;
        }
        if (errno == EOPNOTSUPP || errno == ENOSYS) {
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

int write_from_start(int fd, const std::string& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = pwrite(fd, bytes.data() + written, bytes.size() - written, static_cast<off_t>(written));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        written += static_cast<std::size_t>(count);
    }
    return 0;
}

}  // namespace

int write_in_place(OpenFile& file)
{
    const std::string& bytes = file.rewrite.held;
    const auto length = static_cast<off_t>(bytes.size());
    lock_file(file.fd);
    int failure = reserve_room(file.fd, length);
    if (failure == 0) {
        failure = write_from_start(file.fd, bytes);
    }
    if (failure == 0 && ftruncate(file.fd, length) != 0) {
        failure = errno;
    }
    if (failure == 0 && fsync(file.fd) != 0) {
        failure = errno;
    }
    // The close lets the lock go.
    close(file.fd);
    file.fd = -1;
    return failure == 0 ? 0 : error_of_host_failure(failure, FileWork::access);
}

}  // namespace platform::machine
