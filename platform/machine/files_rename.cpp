// Putting one file in the place of another in a single step, so that a table
// rewritten beside the old one replaces it whole or not at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/machine/runtime_internal.h"
#include "platform/platform.h"
#include "platform/steps.h"

namespace platform {

namespace {

constexpr int ERROR_FILE_NOT_FOUND = 53;
constexpr int ERROR_PERMISSION_DENIED = 70;
constexpr int ERROR_ACCESS = 75;
constexpr int ERROR_PATH_NOT_FOUND = 76;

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
