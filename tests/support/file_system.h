// The file system as the tests of the files find it: the names in a folder, the
// flags that hold for root as well, a file size limit that plays a full disk,
// and mounts of a test's own.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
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

// The file's flags (FS_NODUMP_FL and the like), -1 where the file system keeps none.
inline int file_flags(const std::filesystem::path& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    const bool read = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return read ? flags : -1;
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

// A small disk of the test's own, in a process that run_with_own_mounts made: an
// image of `kilobytes` with a file system of that type ("ext2", "ext4"), made by
// mkfs and mounted at `at` through a loop device that goes with the mount. False
// where none can be made (no mkfs, no loop device).
inline bool mount_disk_image(const std::filesystem::path& image, const std::filesystem::path& at, const char* type,
                             int kilobytes)
{
    const std::string make = "truncate -s " + std::to_string(kilobytes) + "K '" + image.string() + "' && mkfs." +
                             type + " -q -F -b 1024 -m 0 -N 16" +
                             (std::string(type) == "ext4" ? " -O ^has_journal" : "") + " '" + image.string() +
                             "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
        return false;
    }
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int number = control < 0 ? -1 : ioctl(control, LOOP_CTL_GET_FREE);
    if (control >= 0) {
        close(control);
    }
    if (number < 0) {
        return false;
    }
    const std::string device = "/dev/loop" + std::to_string(number);
    const int loop = open(device.c_str(), O_RDWR | O_CLOEXEC);
    const int backing = open(image.c_str(), O_RDWR | O_CLOEXEC);
    bool mounted = false;
    if (loop >= 0 && backing >= 0 && ioctl(loop, LOOP_SET_FD, backing) == 0) {
        loop_info64 info{};
        info.lo_flags = LO_FLAGS_AUTOCLEAR;  // the loop device goes with the last mount
        mounted =
            ioctl(loop, LOOP_SET_STATUS64, &info) == 0 && mount(device.c_str(), at.c_str(), type, 0, nullptr) == 0;
        if (!mounted) {
            ioctl(loop, LOOP_CLR_FD, 0);
        }
    }
    for (const int fd : {loop, backing}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    return mounted;
}

// Takes the rest of the room on the disk of `file`, down to its last byte, with
// that file.
inline void fill_disk(const std::filesystem::path& file)
{
    const int filler = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const std::string chunk(4096, 'f');
    for (std::size_t size = chunk.size(); size > 0; size /= 2) {
        while (write(filler, chunk.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    close(filler);
}

}  // namespace test_support
