// Sequential text files, as the old PC's runtime kept them: opened by number for
// input or for output, written a line at a time and read a field at a time. The
// statements themselves; how a regular file is rewritten is in rewrite.cpp, how
// pipes and devices are waited for in file_waits.cpp, and the old-style names in
// file_names.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <vector>

#include "platform/errors.h"
#include "platform/machine/file_errors.h"
#include "platform/machine/files_fields.h"
#include "platform/machine/internal.h"
#include "platform/machine/open_files.h"
#include "platform/platform.h"
#include "platform/steps.h"

namespace platform {

namespace machine {

std::map<int, OpenFile> open_files;

}  // namespace machine

namespace {

using machine::FileWork;
using machine::open_files;
using machine::OpenFile;
using machine::RewriteWay;

// A failed read or write of an open file.
int error_of_access(int error_code)
{
    return machine::error_of_host_failure(error_code, FileWork::access);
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

// True when the file is one of the runtime's own open files (in use), or the
// file that one of them rewrites.
bool is_open_here(const struct stat& status)
{
    for (const auto& [number, file] : open_files) {
        const bool same = file.device == status.st_dev && file.inode == status.st_ino;
        const struct stat& replaced = file.rewrite.replaced;
        const bool rewritten =
            file.rewrite.replacing && replaced.st_dev == status.st_dev && replaced.st_ino == status.st_ino;
        if (same || rewritten) {
            return true;
        }
    }
    return false;
}

}  // namespace

namespace machine {

void close_all_files()
{
    for (auto& [number, file] : open_files) {
        close_and_discard(file);
    }
    open_files.clear();
}

void reset_files()
{
    close_all_files();
    reset_open_rewrites();
    reset_drive_root();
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
    struct stat status{};
    const bool exists = stat(path.c_str(), &status) == 0;
    if (mode == FileMode::output && (!exists || S_ISREG(status.st_mode))) {
        if (const int error = machine::open_for_rewrite(path, exists, file); error != 0) {
            machine::close_and_discard(file);
            raise_error(error);
            return;
        }
    } else {
        // Pipes and devices are opened without blocking (file_waits.cpp).
        const bool pipe_for_output = mode == FileMode::output && exists && S_ISFIFO(status.st_mode);
        file.fd = machine::open_without_blocking(path, mode, pipe_for_output);
        if (file.fd < 0) {
            raise_error(machine::error_of_open(errno, path));
            return;
        }
    }
    if (fstat(file.fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        machine::close_and_discard(file);
        raise_error(ERROR_PERMISSION_DENIED);
        return;
    }
    file.device = status.st_dev;
    file.inode = status.st_ino;
    file.waits = !S_ISREG(status.st_mode);
    if (mode == FileMode::input) {
        file.reader = std::make_unique<machine::FileReader>(file.fd, file.waits);
    }
    open_files.emplace(file_number, std::move(file));
}

// The game's close: each rewrite is put in place or written in place, in the
// order of the file numbers. A rewrite that cannot be is reported, and keeps the
// old file.
void close_files()
{
    if (error_pending()) {
        return;
    }
    int first_error = 0;
    for (auto& [number, file] : open_files) {
        if (const int error = machine::close_and_keep(file); error != 0 && first_error == 0) {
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
    // In place, the output waits for the close (rewrite_in_place.cpp).
    if (file->rewrite.way == RewriteWay::in_place) {
        file->rewrite.held += bytes;
        return;
    }
    int error_code = 0;
    if (!machine::write_all(file->fd, file->waits, bytes, error_code)) {
        file->rewrite.write_failed = true;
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
    const std::string folder = machine::folder_of(path);
    const std::string pattern = machine::wildcard_pattern(slash == std::string::npos ? path : path.substr(slash + 1));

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
        struct stat status{};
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
        struct stat status{};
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
