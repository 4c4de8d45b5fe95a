// The file system as the tests of the files find it: the names in a folder, the
// flags that hold for root as well, a file size limit that plays a full disk,
// and mounts of a test's own.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

// The names in a folder, sorted: what a rewrite leaves beside its file.
inline std::vector<std::string> folder_names(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Sets or clears one of the file system's flags (FS_IMMUTABLE_FL, FS_APPEND_FL),
// which hold for root as well. False where the file system or the process cannot
// change it.
inline bool set_file_flag(const std::filesystem::path& path, int flag, bool set)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = set ? (flags | flag) : (flags & ~flag);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

inline bool set_immutable_flag(const std::filesystem::path& path, bool immutable)
{
    return set_file_flag(path, FS_IMMUTABLE_FL, immutable);
}

// The file's inode: the same file, or another one put under its name.
inline ino_t inode_of(const std::filesystem::path& path)
{
    struct stat status{};
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// A disk that fills up after `bytes` bytes of any one file: the process's limit
// on the size of the files that it writes, for as long as the object lives.
// Writes past it fail (and the signal that would end the program is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limited = before_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
        signal_before_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_before_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*signal_before_)(int) = SIG_DFL;
};

// Runs `body` in a process of its own with mounts of its own, which end with it
// and are seen by no other process: the body mounts what it needs (a small disk,
// a file bound over another) and its exit code comes back. Gives 77 where mounts
// of one's own cannot be had (not root, or no such rights in this sandbox).
inline int run_with_own_mounts(const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            _exit(77);
        }
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace test_support
