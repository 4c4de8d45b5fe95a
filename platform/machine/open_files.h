// The machine's open files, and what its file statements (files.cpp) need of the
// rooms around them: waiting on pipes and devices (file_waits.cpp), the rewrite
// of a regular file (rewrite.cpp, with the file beside it in rewrite_beside.cpp
// and the file written in place in rewrite_in_place.cpp), and the file names
// (file_names.cpp). The machine's alone.
#pragma once

#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <csignal>

#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/machine/files_fields.h"
#include "platform/platform.h"

namespace platform::machine {

// ---------------------------------------------------------------------------
// Waiting on pipes and devices (file_waits.cpp)

// A pipe or a device gives its bytes when they come, and may take them only when
// there is room: the runtime waits for it in slices, so that a request to end
// (the window closed) stops the wait, where a blocking call would hold the game
// thread until the other end acts, which may be never. A regular file is always
// ready.
inline constexpr int ready_slice_ms = 10;

// Holds a signal back on this thread for as long as it lives, and takes it away
// after: a pipe whose reader has gone answers a write with SIGPIPE, and a write
// past the file size limit (a disk that plays full) with SIGXFSZ, either of which
// would end the program, where the write is to fail as any other (75).
class SignalHeld {
public:
    explicit SignalHeld(int signal);
    ~SignalHeld();
    SignalHeld(const SignalHeld&) = delete;
    SignalHeld& operator=(const SignalHeld&) = delete;

private:
    int signal_;
    sigset_t held_{};
    sigset_t before_{};
    bool was_pending_ = false;
};

// Waits until `fd` is ready for `events` (POLLIN, POLLOUT), stopping the game at
// a request to end.
void wait_until_ready(int fd, short events);

// Opens a file that is not rewritten (any file for input; a pipe or a device for
// output) without blocking: an output pipe that nobody reads yet is waited for
// until a reader comes. Gives the descriptor, or -1 with errno set.
int open_without_blocking(const std::string& path, FileMode mode, bool pipe_for_output);

// A file opened for input, read through a buffer with one byte of look-ahead. A
// pipe or a device (`waits`) is waited for before each read: a pipe that no
// program writes yet has no byte to give, not an end.
class FileReader final : public fields::ByteSource {
public:
    FileReader(int fd, bool waits) : fd_(fd), waits_(waits) {}
    int peek() override;
    void advance() override;
    int failure() const { return failure_; }

private:
    int fd_;
    bool waits_;
    unsigned char buffer_[4096] = {};
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    int failure_ = 0;
};

// Writes every byte to `fd`, a regular file or (`waits`) a pipe or a device, which
// is waited for and whose gone reader fails the write instead of ending the
// program. Gives true, or false with the failure's errno in `error_code`.
bool write_all(int fd, bool waits, const std::string& bytes, int& error_code);

// ---------------------------------------------------------------------------
// The rewrite of a regular file (rewrite.cpp)

// How a regular file opened for output is written. Beside: the new contents go
// to a file of their own beside it, which the close puts in its place in one
// step, and only where that file can take everything the old one had. In place:
// the output is held until the close and written there over the old file at
// once. Output to a pipe or a device is neither: it is written as it comes.
enum class RewriteWay { none, beside, in_place };

// An access ACL as the ACL library keeps it, freed with the file.
struct AclFree {
    void operator()(void* acl) const { acl_free(acl); }
};
using AclHandle = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

struct Rewrite {
    RewriteWay way = RewriteWay::none;
    std::string target;      // the file rewritten (through a symbolic link, the file that it names)
    struct stat replaced{};  // the target as it was at the open, when there was one
    bool replacing = false;
    // Beside: the new contents' file, its slot among the open rewrites, and the
    // target's access ACL, which the new file takes at the close.
    std::string new_path;
    int slot = -1;
    AclHandle acl;
    int flags = 0;  // the target's file flags (nodump, noatime, sync...)
    bool write_failed = false;
    // In place: the output held for the close.
    std::string held;
};

struct OpenFile {
    int fd = -1;
    FileMode mode = FileMode::input;
    dev_t device = 0;  // the file as it is open here
    ino_t inode = 0;
    bool waits = false;  // a pipe or a device, which is waited for
    std::unique_ptr<FileReader> reader;
    Rewrite rewrite;
};

// The open files by their numbers (files.cpp).
extern std::map<int, OpenFile> open_files;

// Opens the regular file `path` (or, where it does not exist, a new one) for
// output: decides, before anything is written, whether it is written beside or
// in place, or refused. Gives 0 or the error number.
int open_for_rewrite(const std::string& path, bool exists, OpenFile& file);
// The game's close of one file: output to a regular file is put in place or
// written in place. Gives 0 or the error number; the file is closed either way.
int close_and_keep(OpenFile& file);
// The close at a stop of the game: whatever a rewrite has begun is dropped, and
// the old file stays as it was.
void close_and_discard(OpenFile& file);

// The file beside (rewrite_beside.cpp).
// True when a file of this program's own beside the table `table_fd` can take
// everything that it has; reads the table's access ACL into the rewrite.
bool may_write_beside(int table_fd, Rewrite& rewrite);
// Makes the new contents' file beside the target (noted among the open rewrites
// before it exists), with the owner, group and file flags of the file it
// replaces. Gives 0, or the errno of a failure; ENOTSUP means that the new file
// cannot have the old one's owner, group or flags.
int make_file_beside(OpenFile& file);
// Gives the new contents the old file's ACL and mode and puts them in its place.
int put_beside_in_place(OpenFile& file);
void discard_beside(OpenFile& file);

// The file in place (rewrite_in_place.cpp): writes the held output over the old
// file and closes it.
int write_in_place(OpenFile& file);

// ---------------------------------------------------------------------------
// File names (file_names.cpp)

// The folder part of a path, "." for a bare name.
std::string folder_of(const std::string& path);
// The error that an open's failure gives: a missing file is "File not found"
// only when its folder is there, "Path not found" when not.
int error_of_open(int error_code, const std::string& path);
// The old wildcards * and ? as an fnmatch pattern.
std::string wildcard_pattern(const std::string& name);
// Flushes a folder's entries to the disk (a rename put in place).
void flush_folder(const std::string& folder);
// The drive root back at "/" (part of reset_files).
void reset_drive_root();

}  // namespace platform::machine
