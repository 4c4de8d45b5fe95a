// Sequential text files, as the old PC's runtime kept them: opened by number for
// input or for output, written a line at a time and read a field at a time.
//
// File names are written the old way: "\" between folders, and a drive prefix
// "C:" naming the root folder that the runtime holds (the file system's root, or
// a folder of the test's own).
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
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

// A file opened for input is read through a buffer, one byte of look-ahead.
class FileReader final : public fields::ByteSource {
public:
    explicit FileReader(int fd) : fd_(fd) {}
    int peek() override
    {
        if (position_ == length_) {
            ssize_t count = 0;
            do {
                count = read(fd_, buffer_, sizeof buffer_);
            } while (count < 0 && errno == EINTR);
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
// place. Devices and pipes are written as they are.
struct OpenFile {
    int fd = -1;
    FileMode mode = FileMode::input;
    dev_t device = 0;  // the file as it is open here
    ino_t inode = 0;
    std::unique_ptr<FileReader> reader;
    // Output beside a regular file: the file to be replaced (empty when written in
    // place), its identity when it existed, and the new contents' own file.
    std::string target;
    dev_t target_device = 0;
    ino_t target_inode = 0;
    std::string new_path;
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

bool write_all(int fd, const std::string& bytes, int& error_code)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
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
        const bool replaced = !file.target.empty() && file.target_device == status.st_dev &&
                              file.target_inode == status.st_ino;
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

// Opens `path` for output beside it (see OpenFile): checks that the file may be
// written, before anything is written, and makes the new contents' file. Gives 0
// or the error number.
int open_beside(const std::string& path, OpenFile& file)
{
    file.target = path;
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        // Write protection, the immutable flag, a read-only file system, a
        // program that runs from the file: what would refuse writing in place
        // refuses the rewrite, and the file stays untouched.
        const int check = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (check < 0) {
            return error_of_open(errno, path);
        }
        close(check);
        // Through a symbolic link the file it names is replaced, not the link.
        if (char* real = realpath(path.c_str(), nullptr)) {
            file.target = real;
            std::free(real);
        }
        file.target_device = status.st_dev;
        file.target_inode = status.st_ino;
    }
    // A name of this program's own, made afresh: a file that an earlier program
    // left behind, or that someone else put there, is passed over. The new file
    // gets the permissions that open gives a new file, until close_files gives it
    // those of the file that it replaces.
    const std::string stem = file.target + "." + std::to_string(getpid()) + "-";
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string candidate = stem + std::to_string(attempt);
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.fd = fd;
            file.new_path = std::move(candidate);
            return 0;
        }
        if (errno != EEXIST) {
            return error_of_open(errno, path);
        }
    }
    return ERROR_PATH_FILE_ACCESS;
}

// Puts the new contents in the place of the file that they replace, with that
// file's permission bits and, where this program may give them, its owner and
// group; flushed to the disk first, so that a power cut cannot leave the name on
// a file that was never written. Gives 0 or the error number; on failure the old
// file stays and the new one is removed.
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
        }
        if (fchmod(file.fd, replaced.st_mode & 07777) != 0) {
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
    }
}

}  // namespace

namespace internal {

void set_drive_root(const std::filesystem::path& root)
{
    drive_root = root.empty() ? std::string("/") : root.string();
}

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
    drive_root.assign(1, '/');
}

}  // namespace internal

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
    if (const int error = internal::host_path(name, path); error != 0) {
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
    const bool regular_or_new = stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
    if (mode == FileMode::output && regular_or_new) {
        if (const int error = open_beside(path, file); error != 0) {
            discard(file);
            raise_error(error);
            return;
        }
    } else {
        const int flags = mode == FileMode::input ? O_RDONLY | O_CLOEXEC : O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
        file.fd = open(path.c_str(), flags, 0666);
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
    if (mode == FileMode::input) {
        file.reader = std::make_unique<FileReader>(file.fd);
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
    if (!write_all(file->fd, bytes, error_code)) {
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
    if (internal::host_path(name, path) != 0 || path.back() == '/') {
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
    if (internal::host_path(name, path) != 0 || chdir(path.c_str()) != 0) {
        raise_error(ERROR_PATH_NOT_FOUND);
    }
}

}  // namespace platform
