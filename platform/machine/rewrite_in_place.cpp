// The file in place: a file that no new file beside it could replace whole is
// written over itself, as the old runtime wrote every file. The old runtime
// emptied it at the open and wrote each line as it came, so a program stopped
// before the close left part of the file; here the output is held until the
// close and written there at once:
// - the file's lock is taken, so that two copies of the game writing one table in
//   place take turns, and the later one's table stands whole;
// - the room for the new contents is reserved first, without changing the file's
//   length, so that a full disk (or a file size limit) is found before one byte
//   of the old file is overwritten;
// - the part beyond the old length is written first: on a file system that can
//   reserve no room (ext2, as an old games partition may be) this is where a
//   full disk shows, and the file is cut back to its old length, the old
//   contents whole;
// - then the rest from the start, the file is cut to the new length, and it is
//   flushed to the disk.
// A closed window, No at a report, a critical error or a killed program before
// the close thus leave the old file whole. What can still be lost: a program
// killed, or a disk that fails, during the close's own writes leaves the new
// bytes as far as they came with the rest of the old file after them.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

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

// The room for `length` bytes from the start, the file's length left as it is
// (a program killed after the reservation leaves the old file as it was): 0, or
// the errno of a disk that has not got it. A file system that cannot reserve
// room says nothing here.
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
        if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length) == 0) {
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

// Writes bytes[from, to) at their own places in the file.
int write_part(int fd, const std::string& bytes, std::size_t from, std::size_t to)
{
    std::size_t written = from;
    while (written < to) {
        const ssize_t count = pwrite(fd, bytes.data() + written, to - written, static_cast<off_t>(written));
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
    // A write past the file size limit fails as any other.
    const SignalHeld size_signal(SIGXFSZ);
    lock_file(file.fd);
    struct stat status{};
    int failure = fstat(file.fd, &status) == 0 ? 0 : errno;
    const off_t old_length = status.st_size;
    if (failure == 0) {
        failure = reserve_room(file.fd, length);
    }
    if (failure == 0 && length > old_length) {
        failure = write_part(file.fd, bytes, static_cast<std::size_t>(old_length), bytes.size());
        if (failure != 0) {
            // What went through beyond the old contents is taken back; they stand whole.
            [[maybe_unused]] const int cut_back = ftruncate(file.fd, old_length);
        }
    }
    if (failure == 0) {
        failure = write_part(file.fd, bytes, 0, static_cast<std::size_t>(std::min(length, old_length)));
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
