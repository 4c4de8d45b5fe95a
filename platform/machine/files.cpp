// Sequential text files, as the old PC's runtime kept them: opened by number for
// input or for output, written a line at a time and read a field at a time.
//
// File names are written the old way: "\" between folders, and a drive prefix
// "C:" naming the root folder that the runtime holds (the file system's root, or
// a folder of the test's own).
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/errors.h"
#include "platform/machine/file_errors.h"
#include "platform/machine/files_fields.h"
#include "platform/machine/internal.h"
#include "platform/platform.h"
#include "platform/steps.h"

namespace platform {

namespace {

using machine::FileWork;

std::string drive_root = "/";

// A pipe or a device gives its bytes when they come, and may take them only when
// there is room: the runtime waits for it in slices, so that a request to end
// (the window closed) stops the wait, where a blocking call would hold the game
// thread until the other end acts, which may be never. A regular file is always
// ready.
constexpr int ready_slice_ms = 10;

void wait_until_ready(int fd, short events)
{
    pollfd ready{fd, events, 0};
    for (;;) {
        machine::stop_if_end_requested();
        const int count = poll(&ready, 1, ready_slice_ms);
        if (count > 0 || (count < 0 && errno != EINTR)) {
            return;
        }
    }
}

// A file opened for input is read through a buffer, one byte of look-ahead. A
// pipe or a device (`waits`) is opened without blocking and waited for before
// each read: a pipe that no program writes yet has no byte to give, not an end.
class FileReader final : public fields::ByteSource {
public:
    FileReader(int fd, bool waits) : fd_(fd), waits_(waits) {}
    int peek() override
    {
        if (position_ == length_) {
            ssize_t count = 0;
            for (;;) {
                // A long read ends between two buffers when the program is to end.
                machine::stop_if_end_requested();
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
    void advance() override
    {
        if (position_ < length_) {
            ++position_;
        }
    }
    int failure() const { return failure_; }

private:
    int fd_;
    bool waits_;
    unsigned char buffer_[4096] = {};
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    int failure_ = 0;
};

// A regular file opened for output is not written in place: its new contents go
// to a file of their own beside it, which close_files puts in its place in one
// step when every write has gone through. A closed window, a killed program, a
// full disk or No at a report thus leave the old file or the new one, never part
// of one, and two programs writing the same file at once each put a whole file in
// place. A file that the player may write but not replace (in a folder where no
// new file may be made, or one whose sticky bit keeps another user's file) is
// written in place, as the old runtime wrote every file, since nothing else would
// take the player's writes. Devices and pipes are written as they are.
struct OpenFile {
    int fd = -1;
    FileMode mode = FileMode::input;
    dev_t device = 0;  // the file as it is open here
    ino_t inode = 0;
    bool waits = false;  // a pipe or a device, which is waited for
    std::unique_ptr<FileReader> reader;
    // Output beside a regular file: the file to be replaced, its identity when it
    // existed, and the new contents' own file with its slot among the open
    // rewrites; all empty when written in place.
    std::string target;
    dev_t target_device = 0;
    ino_t target_inode = 0;
    std::string new_path;
    int rewrite_slot = -1;
    bool write_failed = false;
};

std::map<int, OpenFile> open_files;

// A failed read or write of an open file, or of a rewrite being put in place.
int error_of_access(int error_code)
{
    return machine::error_of_host_failure(error_code, FileWork::access);
}

bool is_folder(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The error that open gives. A missing file is "File not found" only when its
// folder is there: the host says ENOENT for both.
int error_of_open(int error_code, const std::string& path)
{
    if (error_code == ENOENT && !is_folder(folder_of(path))) {
        return ERROR_PATH_NOT_FOUND;
    }
    return machine::error_of_host_failure(error_code, FileWork::open);
}

// The open file of that number for that mode, or 0 and the error number.
OpenFile* file_for(int file_number, FileMode mode, int& error)
{
    const auto found = open_files.find(file_number);
    if (found == open_files.end()) {
        error = ERROR_BAD_FILE_NUMBER;
        return nullptr;
    }
    if (found->second.mode != mode) {
        error = ERROR_BAD_FILE_MODE;
        return nullptr;
    }
    error = 0;
    return &found->second;
}

// A pipe whose reader has gone answers a write with SIGPIPE, which would end the
// program: the signal is held back on this thread for the write and taken away
// after it, so that the write fails as any other (75).
class PipeSignalHeld {
public:
    PipeSignalHeld()
    {
        sigemptyset(&pipe_signal_);
        sigaddset(&pipe_signal_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_signal_, &before_);
    }
    ~PipeSignalHeld()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
            const timespec at_once{};
            sigtimedwait(&pipe_signal_, nullptr, &at_once);
        }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t pipe_signal_{};
    sigset_t before_{};
    bool was_pending_ = false;
};

bool write_all(const OpenFile& file, const std::string& bytes, int& error_code)
{
    std::optional<PipeSignalHeld> held;
    if (file.waits) {
        held.emplace();
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        if (file.waits) {
            wait_until_ready(file.fd, POLLOUT);
        }
        const ssize_t count = write(file.fd, bytes.data() + written, bytes.size() - written);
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

// True when the file is one of the runtime's own open files (in use).
bool is_open_here(const struct stat& status)
{
    for (const auto& [number, file] : open_files) {
        const bool same = file.device == status.st_dev && file.inode == status.st_ino;
        const bool replaced =
            !file.target.empty() && file.target_device == status.st_dev && file.target_inode == status.st_ino;
        if (same || replaced) {
            return true;
        }
    }
    return false;
}

// The old wildcards * and ? as an fnmatch pattern: every other byte stands for
// itself, so the brackets of fnmatch's classes are escaped.
std::string wildcard_pattern(const std::string& name)
{
    std::string pattern;
    for (const char byte : name) {
        if (byte == '[' || byte == ']' || byte == '\\') {
            pattern += '\\';
        }
        pattern += byte;
    }
    return pattern;
}

void flush_folder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// True when this program may override the sticky bit of a folder: the owner of
// every file (CAP_FOWNER), as root is unless it has given that up.
bool may_own_any_file()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) {
        return geteuid() == 0;
    }
    return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
}

// True when a file of this program's own in `folder` may take the place of the
// file `replaced` in one rename: not where the folder's sticky bit keeps another
// user's file in a folder of another user, and not where the file stands on a
// file system of its own (mounted over its name).
bool may_replace(const struct stat& replaced, const struct stat& folder)
{
    if (replaced.st_dev != folder.st_dev) {
        return false;
    }
    const uid_t player = geteuid();
    if ((folder.st_mode & S_ISVTX) != 0 && player != replaced.st_uid && player != folder.st_uid) {
        return may_own_any_file();
    }
    return true;
}

// The new contents' file beside `target`, under a name that nobody can know
// before: a random suffix, made exclusively, so that a name that someone else
// took first is passed over rather than written through. A file that replaces
// another is made readable by its writer alone until close_files gives it the
// mode of the file that it replaces; a wholly new file gets what open gives one.
// Gives the descriptor, or -1 with errno set.
int make_new_file(const std::string& target, bool replacing, std::string& new_path)
{
    const mode_t mode = replacing ? 0600 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t random = 0;
        if (getrandom(&random, sizeof random, 0) != sizeof random) {
            return -1;
        }
        static const char digits[] = "0123456789abcdef";
        std::string candidate = target + ".";
        for (int digit = 0; digit < 16; ++digit) {
            candidate += digits[random >> (4 * digit) & 15];
        }
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            if (fd >= 0) {
                new_path = std::move(candidate);
            }
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Opens the regular (or new) file `path` for output (see OpenFile): checks that
// the file may be written, before anything is written, then makes the new
// contents' file beside it, or writes in place where the file may be written but
// not replaced. Everything that a close could refuse is found out here, before
// the player has typed a name for the table. Gives 0 or the error number.
int open_for_rewrite(const std::string& path, OpenFile& file)
{
    file.target = path;
    struct stat replaced {};
    const bool replacing = stat(path.c_str(), &replaced) == 0;
    int in_place = -1;
    if (replacing) {
        // Write protection, the immutable flag, a read-only file system, a
        // program that runs from the file: what would refuse writing in place
        // refuses the rewrite, and the file stays untouched.
        in_place = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (in_place < 0) {
            return error_of_open(errno, path);
        }
        // Through a symbolic link the file it names is replaced, not the link.
        if (char* real = realpath(path.c_str(), nullptr)) {
            file.target = real;
            std::free(real);
        }
        file.target_device = replaced.st_dev;
        file.target_inode = replaced.st_ino;
    }
    struct stat folder {};
    bool beside = !replacing || (stat(folder_of(file.target).c_str(), &folder) == 0 && may_replace(replaced, folder));
    if (beside) {
        file.fd = make_new_file(file.target, replacing, file.new_path);
        if (file.fd < 0) {
            const int failure = errno;
            // A folder that takes no new file still lets the player write a file
            // in it that the player may write.
            beside = false;
            if (!replacing || (failure != EACCES && failure != EPERM && failure != EROFS)) {
                if (in_place >= 0) {
                    close(in_place);
                }
                return error_of_open(failure, path);
            }
        }
    }
    if (beside) {
        close(in_place);
        file.rewrite_slot = machine::note_open_rewrite(file.new_path);
        return 0;
    }
    // In place: the old file is emptied now, as opening it for output did.
    file.target.clear();
    file.fd = in_place;
    if (ftruncate(file.fd, 0) != 0) {
        return error_of_open(errno, path);
    }
    return 0;
}

// The mode that the new contents take over from the file that they replace: its
// permission bits, and its set-user-ID, set-group-ID and sticky bits only where
// the file keeps its owner and group (a file that the player now owns takes
// none of them).
mode_t mode_taken_over(const struct stat& replaced, const struct stat& written)
{
    mode_t mode = replaced.st_mode & 07777;
    if (written.st_uid != replaced.st_uid) {
        mode &= ~mode_t{S_ISUID | S_ISGID | S_ISVTX};
    } else if (written.st_gid != replaced.st_gid) {
        mode &= ~mode_t{S_ISGID};
    }
    return mode;
}

// Puts the new contents in the place of the file that they replace, with that
// file's mode and, where this program may give them, its owner and group;
// flushed to the disk first, so that a power cut cannot leave the name on a file
// that was never written. Gives 0 or the error number; on failure the old file
// stays and the new one is removed.
int put_in_place(OpenFile& file)
{
    int failure = 0;
    struct stat replaced {};
    struct stat written {};
    if (stat(file.target.c_str(), &replaced) == 0 && fstat(file.fd, &written) == 0) {
        if (replaced.st_uid != written.st_uid || replaced.st_gid != written.st_gid) {
            if (fchown(file.fd, replaced.st_uid, replaced.st_gid) != 0) {
                [[maybe_unused]] const int group_only = fchown(file.fd, static_cast<uid_t>(-1), replaced.st_gid);
            }
            fstat(file.fd, &written);
        }
        if (fchmod(file.fd, mode_taken_over(replaced, written)) != 0) {
            failure = errno;
        }
    }
    if (failure == 0 && fsync(file.fd) != 0) {
        failure = errno;
    }
    close(file.fd);
    file.fd = -1;
    if (failure == 0 && rename(file.new_path.c_str(), file.target.c_str()) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        unlink(file.new_path.c_str());
    }
    machine::forget_open_rewrite(file.rewrite_slot);
    if (failure != 0) {
        return error_of_access(failure);
    }
    flush_folder(folder_of(file.target));
    return 0;
}

// Closes a file without putting anything in place: the new contents of a rewrite
// are removed and the old file stays.
void discard(OpenFile& file)
{
    if (file.fd >= 0) {
        close(file.fd);
        file.fd = -1;
    }
    if (!file.new_path.empty()) {
        unlink(file.new_path.c_str());
        machine::forget_open_rewrite(file.rewrite_slot);
    }
}

}  // namespace

namespace driver {

void set_drive_root(const std::filesystem::path& root)
{
    drive_root = root.empty() ? std::string("/") : root.string();
}

}  // namespace driver

namespace machine {

int host_path(const Text& name, std::string& path)
{
    path.clear();
    std::string rest = name;
    for (char& byte : rest) {
        if (byte == '\\') {
            byte = '/';
        }
    }
    if (rest.size() >= 2 && rest[1] == ':') {
        if (rest[0] != 'C' && rest[0] != 'c') {
            return ERROR_DEVICE_UNAVAILABLE;
        }
        rest.erase(0, 2);
        path = drive_root;
        if (path.empty() || path.back() != '/') {
            path += '/';
        }
        while (!rest.empty() && rest.front() == '/') {
            rest.erase(0, 1);
        }
        if (rest.empty()) {
            rest.assign(1, '.');
        }
    }
    path += rest;
    if (path.empty() || path.find('\0') != std::string::npos) {
        return ERROR_BAD_FILE_NAME;
    }
    return 0;
}

void close_all_files()
{
    for (auto& [number, file] : open_files) {
        discard(file);
    }
    open_files.clear();
}

void reset_files()
{
    close_all_files();
    reset_open_rewrites();
    drive_root.assign(1, '/');
}

}  // namespace machine

void open_file(const Text& name, FileMode mode, int file_number)
{
    if (error_pending()) {
        return;
    }
    if (file_number < 1) {
        raise_error(ERROR_BAD_FILE_NUMBER);
        return;
    }
    if (open_files.count(file_number) != 0) {
        raise_error(ERROR_FILE_ALREADY_OPEN);
        return;
    }
    std::string path;
    if (const int error = machine::host_path(name, path); error != 0) {
        raise_error(error);
        return;
    }
    // Wildcards and the signs that the old file names could not hold.
    if (path.find_first_of("*?<>|\"") != std::string::npos || path.back() == '/') {
        raise_error(ERROR_BAD_FILE_NAME);
        return;
    }
    OpenFile file;
    file.mode = mode;
    struct stat status {};
    const bool exists = stat(path.c_str(), &status) == 0;
    if (mode == FileMode::output && (!exists || S_ISREG(status.st_mode))) {
        if (const int error = open_for_rewrite(path, file); error != 0) {
            discard(file);
            raise_error(error);
            return;
        }
    } else {
        // Pipes and devices are opened without blocking (see wait_until_ready).
        const int flags = mode == FileMode::input ? O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
                                                  : O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        const bool pipe_for_output = mode == FileMode::output && exists && S_ISFIFO(status.st_mode);
        for (;;) {
            file.fd = open(path.c_str(), flags, 0666);
            if (file.fd >= 0 || errno != ENXIO || !pipe_for_output) {
                break;
            }
            // A pipe that no program reads yet: the open waits for a reader.
            machine::stop_if_end_requested();
            poll(nullptr, 0, ready_slice_ms);
        }
        if (file.fd < 0) {
            raise_error(error_of_open(errno, path));
            return;
        }
    }
    if (fstat(file.fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        discard(file);
        raise_error(ERROR_PERMISSION_DENIED);
        return;
    }
    file.device = status.st_dev;
    file.inode = status.st_ino;
    file.waits = !S_ISREG(status.st_mode);
    if (mode == FileMode::input) {
        file.reader = std::make_unique<FileReader>(file.fd, file.waits);
    }
    open_files.emplace(file_number, std::move(file));
}

// The game's close: a rewrite whose every write went through is put in place, in
// the order of the file numbers; any other is discarded. A rewrite that cannot be
// put in place keeps the old file and is reported.
void close_files()
{
    if (error_pending()) {
        return;
    }
    int first_error = 0;
    for (auto& [number, file] : open_files) {
        if (file.new_path.empty() || file.write_failed) {
            discard(file);
        } else if (const int error = put_in_place(file); error != 0 && first_error == 0) {
            first_error = error;
        }
    }
    open_files.clear();
    if (first_error != 0) {
        raise_error(first_error);
    }
}

void print_to_file(int file_number, const Text& text, bool blank, bool line_end)
{
    if (error_pending()) {
        return;
    }
    int error = 0;
    OpenFile* file = file_for(file_number, FileMode::output, error);
    if (file == nullptr) {
        raise_error(error);
        return;
    }
    std::string bytes = text;
    if (blank) {
        bytes += ' ';
    }
    if (line_end) {
        bytes += "\r\n";
    }
    int error_code = 0;
    if (!write_all(*file, bytes, error_code)) {
        file->write_failed = true;
        raise_error(error_of_access(error_code));
    }
}

void input_text_field(int file_number, Text& variable)
{
    if (error_pending()) {
        return;
    }
    int error = 0;
    OpenFile* file = file_for(file_number, FileMode::input, error);
    if (file == nullptr) {
        raise_error(error);  // the variable keeps its value
        return;
    }
    std::string field;
    switch (fields::read_text_field(*file->reader, field)) {
    case fields::Outcome::ok: variable = field; break;
    case fields::Outcome::past_end:
        variable.clear();
        raise_error(ERROR_INPUT_PAST_END);
        break;
    case fields::Outcome::overflow: raise_error(ERROR_OVERFLOW); break;
    case fields::Outcome::read_failed: raise_error(error_of_access(file->reader->failure())); break;
    }
}

float input_number_field(int file_number)
{
    if (error_pending()) {
        return 0;
    }
    int error = 0;
    OpenFile* file = file_for(file_number, FileMode::input, error);
    if (file == nullptr) {
        raise_error(error);
        return 0;
    }
    float number = 0;
    switch (fields::read_number_field(*file->reader, number)) {
    case fields::Outcome::ok: break;
    case fields::Outcome::past_end: raise_error(ERROR_INPUT_PAST_END); break;
    case fields::Outcome::overflow: raise_error(ERROR_OVERFLOW); break;
    case fields::Outcome::read_failed: raise_error(error_of_access(file->reader->failure())); break;
    }
    return number;
}

bool at_end_of_file(int file_number)
{
    if (error_pending()) {
        return false;
    }
    const auto found = open_files.find(file_number);
    if (found == open_files.end()) {
        raise_error(ERROR_BAD_FILE_NUMBER);
        return false;
    }
    if (found->second.mode != FileMode::input) {
        return false;
    }
    return fields::at_end(*found->second.reader);
}

void delete_file(const Text& name)
{
    if (error_pending()) {
        return;
    }
    std::string path;
    if (machine::host_path(name, path) != 0 || path.back() == '/') {
        raise_error(ERROR_FILE_NOT_FOUND);
        return;
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = folder_of(path);
    const std::string pattern = wildcard_pattern(slash == std::string::npos ? path : path.substr(slash + 1));

    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        raise_error(ERROR_FILE_NOT_FOUND);
        return;
    }
    std::vector<std::string> matches;
    while (const dirent* entry = readdir(directory)) {
        if (fnmatch(pattern.c_str(), entry->d_name, 0) != 0) {
            continue;
        }
        struct stat status {};
        if (fstatat(dirfd(directory), entry->d_name, &status, 0) == 0 && !S_ISDIR(status.st_mode)) {
            matches.emplace_back(entry->d_name);
        }
    }
    const int folder_fd = fcntl(dirfd(directory), F_DUPFD_CLOEXEC, 0);
    closedir(directory);
    if (matches.empty()) {
        close(folder_fd);
        raise_error(ERROR_FILE_NOT_FOUND);
        return;
    }
    for (const std::string& match : matches) {
        struct stat status {};
        if (fstatat(folder_fd, match.c_str(), &status, 0) == 0 && is_open_here(status)) {
            raise_error(ERROR_FILE_ALREADY_OPEN);
            break;
        }
        if (unlinkat(folder_fd, match.c_str(), 0) != 0) {
            raise_error(machine::error_of_host_failure(errno, FileWork::remove));
            break;
        }
    }
    close(folder_fd);
}

void change_directory(const Text& name)
{
    if (error_pending()) {
        return;
    }
    std::string path;
    if (machine::host_path(name, path) != 0 || chdir(path.c_str()) != 0) {
        raise_error(ERROR_PATH_NOT_FOUND);
    }
}

}  // namespace platform
