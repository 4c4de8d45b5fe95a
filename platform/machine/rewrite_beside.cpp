// The file beside: the new contents of a rewrite in a file of the program's own
// next to the old one, put in its place in one rename when the close comes. A
// closed window, a killed program, a full disk or No at a report thus leave the
// old file or the new one, never part of one, and two programs writing the same
// file at once each put a whole file in place.
//
// A rename puts a new file under the old name: whatever belonged to the old file
// and not to its name is gone unless the new file takes it over. So the file
// beside is used only where it can take all of it, as careful editors decide
// before they replace other people's files; everywhere else the file is written
// in place (rewrite_in_place.cpp).
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <acl/libacl.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/errors.h"
#include "platform/machine/file_errors.h"
#include "platform/machine/internal.h"
#include "platform/machine/open_files.h"

namespace platform::machine {

namespace {

// True when this program holds the capability in its effective set (root does,
// unless it has given it up).
bool has_capability(int capability)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) {
        return geteuid() == 0;
    }
    return (data[capability / 32].effective & (1u << (capability % 32))) != 0;
}

// True when the player is in the group, as its own or as one besides.
bool in_group(gid_t group)
{
    if (getegid() == group) {
        return true;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(getgroups(0, nullptr) + 1));
    const int count = getgroups(static_cast<int>(groups.size()), groups.data());
    for (int index = 0; index < count; ++index) {
        if (groups[static_cast<std::size_t>(index)] == group) {
            return true;
        }
    }
    return false;
}

// The one extended attribute that a new file takes over: the access ACL. A file
// that has any other keeps it only where it is written in place.
constexpr char access_acl_attribute[] = "system.posix_acl_access";

bool has_other_attributes(int fd)
{
    const ssize_t size = flistxattr(fd, nullptr, 0);
    if (size <= 0) {
        return false;  // none, or a file system without them
    }
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t length = flistxattr(fd, names.data(), names.size());
    if (length < 0) {
        return true;  // they changed in between: not known, so not taken over
    }
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
        if (std::strcmp(names.data() + at, access_acl_attribute) != 0) {
            return true;
        }
    }
    return false;
}

// The file system's own record of how a file's blocks are kept, which every file
// has as its file system makes it; the rest of a file's flags (nodump, noatime,
// sync and their like) are set on it by its owner or root, and a new file must
// take them over.
constexpr int layout_flags =
    FS_EXTENT_FL | FS_INLINE_DATA_FL | FS_HUGE_FILE_FL | FS_EOFBLOCKS_FL | FS_COMPRBLK_FL | FS_DIRTY_FL;

// The file's flags, none on a file system that keeps none.
int file_flags(int fd)
{
    int flags = 0;
    return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? flags : 0;
}

// Gives the new file the flags of the file that it replaces, where it has not got
// them from its folder already. False where one of them does not hold on it.
bool take_flags(int fd, int replaced_flags)
{
    const int wanted = replaced_flags & ~layout_flags;
    int flags = file_flags(fd);
    if ((wanted & ~flags) == 0) {
        return true;
    }
    flags |= wanted;
    return ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 && (wanted & ~file_flags(fd)) == 0;
}

// The new file's name: the old one with 16 random hexadecimal digits, which
// nobody who may write the folder can foresee and take first.
bool random_name(const std::string& target, std::string& name)
{
    std::uint64_t random = 0;
    if (getrandom(&random, sizeof random, 0) != sizeof random) {
        return false;
    }
    static const char digits[] = "0123456789abcdef";
    name = target + ".";
    for (int digit = 0; digit < 16; ++digit) {
        name += digits[random >> (4 * digit) & 15];
    }
    return true;
}

// Gives the new file the owner and group of the file that it replaces. A new file
// is the player's, in the player's group (or the folder's, where the folder's
// set-group-ID bit says so); only root may give it another owner, and the player
// only a group that the player is in.
bool take_owner(int fd, const struct stat& replaced)
{
    struct stat made{};
    if (fstat(fd, &made) != 0) {
        return false;
    }
    if (made.st_uid == replaced.st_uid && made.st_gid == replaced.st_gid) {
        return true;
    }
    const uid_t owner = made.st_uid == replaced.st_uid ? static_cast<uid_t>(-1) : replaced.st_uid;
    return fchown(fd, owner, replaced.st_gid) == 0 && fstat(fd, &made) == 0 && made.st_uid == replaced.st_uid &&
           made.st_gid == replaced.st_gid;
}

}  // namespace

// What a new file under the old name could not take:
// - another mount: the name is a mount point (a file bound over it, even from
//   the same disk), or the file lies on another file system than its folder; a
//   rename would refuse it, or replace what lies under the mount;
// - a folder whose names may only be added (append-only) or not changed at all
//   (immutable): the rename could not replace the name, nor the new file be
//   removed again;
// - the file's other names (hard links), which would keep the old contents;
// - its owner and mode, where the program may not give a file another owner's
//   mode (CAP_FOWNER; so too a folder whose sticky bit keeps another user's file
//   to its owner), and a set-group-ID bit in a group that the player is not
//   in, which the system takes off any file the player gives it to
//   (CAP_FSETID); the owner and group themselves are tried when the new file is
//   made (take_owner), and so are the file's flags (take_flags);
// - extended attributes other than the access ACL, which is copied.
bool may_write_beside(int table_fd, Rewrite& rewrite)
{
    const struct stat& replaced = rewrite.replaced;
    const std::string folder = folder_of(rewrite.target);
    constexpr unsigned wanted = STATX_BASIC_STATS | STATX_MNT_ID;
    struct statx folder_status{};
    struct statx table_status{};
    if (statx(AT_FDCWD, folder.c_str(), 0, wanted, &folder_status) != 0 ||
        statx(table_fd, "", AT_EMPTY_PATH, wanted, &table_status) != 0) {
        return false;
    }
    const bool same_disk = folder_status.stx_dev_major == table_status.stx_dev_major &&
                           folder_status.stx_dev_minor == table_status.stx_dev_minor;
    const bool mount_root =
        (table_status.stx_attributes_mask & table_status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    const bool other_mount = (folder_status.stx_mask & table_status.stx_mask & STATX_MNT_ID) != 0 &&
                             folder_status.stx_mnt_id != table_status.stx_mnt_id;
    if (!same_disk || mount_root || other_mount) {
        return false;
    }
    constexpr std::uint64_t fixed_names = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    if ((folder_status.stx_attributes_mask & folder_status.stx_attributes & fixed_names) != 0) {
        return false;
    }
    if (replaced.st_nlink != 1) {
        return false;
    }
    // Another user's file: this also keeps a sticky folder's rule, which lets only
    // the file's owner, the folder's owner or CAP_FOWNER replace it.
    if (geteuid() != replaced.st_uid && !has_capability(CAP_FOWNER)) {
        return false;
    }
    if ((replaced.st_mode & S_ISGID) != 0 && !in_group(replaced.st_gid) && !has_capability(CAP_FSETID)) {
        return false;
    }
    if (has_other_attributes(table_fd)) {
        return false;
    }
    rewrite.flags = file_flags(table_fd);
    // The access ACL, or on a file system without ACLs none.
    rewrite.acl.reset(acl_get_fd(table_fd));
    return rewrite.acl != nullptr || errno == ENOTSUP;
}

int make_file_beside(OpenFile& file)
{
    Rewrite& rewrite = file.rewrite;
    // A file that replaces another is readable by its writer alone until the close
    // gives it the mode of the file that it replaces; a wholly new file gets what
    // an open gives one.
    const mode_t mode = rewrite.replacing ? 0600 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name;
        if (!random_name(rewrite.target, name)) {
            return errno;
        }
        // Noted before it exists: an end of the program that cannot wait for the
        // game thread removes it, whenever that end comes.
        const int slot = note_open_rewrite(name);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd < 0) {
            const int failure = errno;
            forget_open_rewrite(slot);
            if (failure == EEXIST) {
                continue;  // someone else's file: passed over, never written through
            }
            return failure;
        }
        file.fd = fd;
        rewrite.new_path = std::move(name);
        rewrite.slot = slot;
        if (rewrite.replacing && (!take_owner(fd, rewrite.replaced) || !take_flags(fd, rewrite.flags))) {
            discard_beside(file);
            return ENOTSUP;
        }
        return 0;
    }
    return EEXIST;
}

// Flushed to the disk first, so that a power cut cannot leave the name on a file
// that was never written. On failure the old file stays and the new one is
// removed.
int put_beside_in_place(OpenFile& file)
{
    Rewrite& rewrite = file.rewrite;
    int failure = 0;
    if (rewrite.replacing) {
        // The ACL first: it sets the permission bits too, which the mode then
        // completes with the set-user-ID, set-group-ID and sticky bits.
        if (rewrite.acl != nullptr && acl_set_fd(file.fd, rewrite.acl.get()) != 0) {
            failure = errno;
        }
        if (failure == 0 && fchmod(file.fd, rewrite.replaced.st_mode & 07777) != 0) {
            failure = errno;
        }
    }
    if (failure == 0 && fsync(file.fd) != 0) {
        failure = errno;
    }
    close(file.fd);
    file.fd = -1;
    if (failure == 0 && rename(rewrite.new_path.c_str(), rewrite.target.c_str()) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        discard_beside(file);
        return error_of_host_failure(failure, FileWork::access);
    }
    forget_open_rewrite(rewrite.slot);
    rewrite.new_path.clear();
    flush_folder(folder_of(rewrite.target));
    return 0;
}

void discard_beside(OpenFile& file)
{
    if (file.fd >= 0) {
        close(file.fd);
        file.fd = -1;
    }
    Rewrite& rewrite = file.rewrite;
    if (!rewrite.new_path.empty()) {
        unlink(rewrite.new_path.c_str());
        forget_open_rewrite(rewrite.slot);
        rewrite.new_path.clear();
    }
}

}  // namespace platform::machine
