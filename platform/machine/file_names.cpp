// File names, written the old way: "\" between folders, and a drive prefix "C:"
// naming the root folder that the runtime holds (the file system's root, or a
// folder of the test's own).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/machine/file_errors.h"
#include "platform/machine/internal.h"
#include "platform/machine/open_files.h"

namespace platform {

namespace {

std::string drive_root = "/";

bool is_folder(const std::string& path)
{
    struct stat status{};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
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

void reset_drive_root()
{
    drive_root.assign(1, '/');
}

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The host says ENOENT both for a missing file and for a missing folder.
int error_of_open(int error_code, const std::string& path)
{
    if (error_code == ENOENT && !is_folder(folder_of(path))) {
        return ERROR_PATH_NOT_FOUND;
    }
    return error_of_host_failure(error_code, FileWork::open);
}

// Every byte but * and ? stands for itself, so the brackets of fnmatch's classes
// are escaped.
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

}  // namespace machine

}  // namespace platform
