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
#include <map>
#include <memory>
#include <vector>

#include "platform/machine/files_fields.h"
#include "platform/machine/runtime_internal.h"
#include "platform/platform.h"
#include "platform/steps.h"

namespace platform {

namespace {

constexpr int ERROR_BAD_FILE_NUMBER = 52;
constexpr int ERROR_FILE_NOT_FOUND = 53;
constexpr int ERROR_BAD_FILE_MODE = 54;
constexpr int ERROR_FILE_ALREADY_OPEN = 55;
constexpr int ERROR_PAST_END = 62;
constexpr int ERROR_BAD_FILE_NAME = 64;
constexpr int ERROR_DEVICE_UNAVAILABLE = 68;
constexpr int ERROR_PERMISSION_DENIED = 70;
constexpr int ERROR_ACCESS = 75;
constexpr int ERROR_PATH_NOT_FOUND = 76;
constexpr int ERROR_OVERFLOW = 6;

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

struct OpenFile {
    int fd = -1;
    FileMode mode = FileMode::input;
    dev_t device = 0;
    ino_t inode = 0;
    std::unique_ptr<FileReader> reader;
};

std::map<int, OpenFile> open_files;

int error_of_access(int error_code)
{
    return error_code == EACCES || error_code == EPERM || error_code == EROFS ? ERROR_PERMISSION_DENIED
                                                                               : ERROR_ACCESS;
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

// The error that open gives, in the old runtime's numbers.
int error_of_open(int error_code, const std::string& path)
{
    switch (error_code) {
    case ENOENT: return is_folder(folder_of(path)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EISDIR: return ERROR_PERMISSION_DENIED;
    case ENAMETOOLONG: return ERROR_BAD_FILE_NAME;
    default: return ERROR_FILE_NOT_FOUND;
    }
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
        if (file.device == status.st_dev && file.inode == status.st_ino) {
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

// The new file's bytes on the disk before its name takes the old one's place:
// a power cut must not leave the name on a file that was never written.
bool flush_to_disk(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool flushed = fsync(fd) == 0;
    close(fd);
    return flushed;
}

void flush_folder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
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
        close(file.fd);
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
    const int flags = mode == FileMode::input ? O_RDONLY | O_CLOEXEC : O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    const int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) {
        raise_error(error_of_open(errno, path));
        return;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(fd);
        raise_error(ERROR_PERMISSION_DENIED);
        return;
    }
    OpenFile file;
    file.fd = fd;
    file.mode = mode;
    file.device = status.st_dev;
    file.inode = status.st_ino;
    if (mode == FileMode::input) {
        file.reader = std::make_unique<FileReader>(fd);
    }
    open_files.emplace(file_number, std::move(file));
}

void close_files()
{
    if (error_pending()) {
        return;
    }
    internal::close_all_files();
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
        raise_error(ERROR_PAST_END);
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
    case fields::Outcome::past_end: raise_error(ERROR_PAST_END); break;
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
            const int code = errno;
            const bool protected_file = code == EACCES || code == EPERM || code == EROFS || code == EBUSY ||
                                        code == ETXTBSY;
            raise_error(protected_file ? ERROR_FILE_ALREADY_OPEN : ERROR_FILE_NOT_FOUND);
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

// Puts one file in the place of another in a single step, so that a table
// rewritten beside the old one replaces it whole or not at all.
void rename_file(const Text& from, const Text& to)
{
    if (error_pending()) {
        return;
    }
    std::string from_path;
    std::string to_path;
    if (const int error = internal::host_path(from, from_path); error != 0) {
        raise_error(error);
        return;
    }
    if (const int error = internal::host_path(to, to_path); error != 0) {
        raise_error(error);
        return;
    }
    struct stat status {};
    if (stat(from_path.c_str(), &status) != 0) {
        raise_error(errno == ENOENT && is_folder(folder_of(from_path)) ? ERROR_FILE_NOT_FOUND
                                                                       : ERROR_PATH_NOT_FOUND);
        return;
    }
    if (S_ISDIR(status.st_mode)) {
        raise_error(ERROR_ACCESS);
        return;
    }
    if (!flush_to_disk(from_path)) {
        raise_error(ERROR_ACCESS);
        return;
    }
    if (rename(from_path.c_str(), to_path.c_str()) != 0) {
        switch (errno) {
        case EACCES:
        case EPERM:
        case EROFS:
        case EBUSY:
            raise_error(ERROR_PERMISSION_DENIED);
            break;
        case ENOENT:
        case ENOTDIR:
            raise_error(ERROR_PATH_NOT_FOUND);
            break;
        default:
            raise_error(ERROR_ACCESS);
            break;
        }
        return;
    }
    flush_folder(folder_of(to_path));
}

}  // namespace platform
