// The rewrite of a regular file opened for output, the top-ten table among them.
//
// The old runtime emptied the file at the open and wrote it line by line, so a
// program that stopped half-way (a closed window, No at a report, a full disk)
// left half a table. Here the way is chosen at the open, before anything is
// written (the game opens its table once the player has typed the name):
// - beside: the new contents go to a file of the program's own beside the old
//   one, which the close puts in its place in one rename once every write has
//   gone through; only where that file can take everything the old one had (its
//   owner, group, mode, ACL and flags, its one name, its mount) and where the
//   folder lets the rename replace the name and lets the new file be removed
//   again (rewrite_beside.cpp);
// - in place everywhere else: the output is held until the close and written
//   there over the old file at once, after its room has been reserved
//   (rewrite_in_place.cpp).
// A file that could not be written in place is refused at the open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/machine/open_files.h"

namespace platform::machine {

namespace {

// The most symbolic links that one name may pass through, as the system counts.
constexpr int most_links = 40;

// The name that a new file is made under. A symbolic link whose file does not
// exist yet (a shared table not made yet, or deleted to start the scores afresh)
// names it: an open for output makes the file that the link names, and the link
// stays. The system itself follows the links first, so that its rules on links
// in sticky folders allow or refuse the open. Gives 0 or the errno of a failure.
int name_to_make(const std::string& path, std::string& name)
{
    name = path;
    const int followed = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (followed >= 0) {
        close(followed);  // made meanwhile: the rewrite replaces it
        return 0;
    }
    if (errno != ENOENT) {
        return errno;
    }
    for (int link = 0; link < most_links; ++link) {
        struct stat status{};
        if (lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return 0;
        }
        std::string named(static_cast<std::size_t>(status.st_size) + 1, '\0');
        const ssize_t length = readlink(name.c_str(), named.data(), named.size());
        if (length < 0 || static_cast<std::size_t>(length) >= named.size()) {
            return length < 0 ? errno : ENOENT;  // changed meanwhile
        }
        named.resize(static_cast<std::size_t>(length));
        name = named.front() == '/' ? named : folder_of(name) + "/" + named;
    }
    return ELOOP;
}

// A file that does not exist yet is made beside its name too, so that no half of
// it is ever seen under the name; a folder that takes no new file refuses it. A
// name that leaves no room for the new file's longer name is made under its own
// name at once and written in place.
int open_new_for_rewrite(const std::string& path, OpenFile& file)
{
    Rewrite& rewrite = file.rewrite;
    if (const int failure = name_to_make(path, rewrite.target); failure != 0) {
        return error_of_open(failure, path);
    }
    rewrite.way = RewriteWay::beside;
    int failure = make_file_beside(file);
    if (failure == ENAMETOOLONG) {
        rewrite.way = RewriteWay::in_place;
        file.fd = open(rewrite.target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        failure = file.fd >= 0 ? 0 : errno;
    }
    return failure == 0 ? 0 : error_of_open(failure, rewrite.target);
}

}  // namespace

int open_for_rewrite(const std::string& path, bool exists, OpenFile& file)
{
    Rewrite& rewrite = file.rewrite;
    rewrite.target = path;
    rewrite.replacing = exists;
    if (!rewrite.replacing) {
        return open_new_for_rewrite(path, file);
    }
    // Write protection, the immutable flag, a read-only file system, a program
    // that runs from the file: what would refuse writing in place refuses the
    // rewrite, and the file stays untouched.
    const int table = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (table < 0) {
        return error_of_open(errno, path);
    }
    if (fstat(table, &rewrite.replaced) != 0) {
        const int failure = errno;
        close(table);
        return error_of_open(failure, path);
    }
    // Through a symbolic link the file it names is rewritten, not the link.
    if (char* real = realpath(path.c_str(), nullptr)) {
        rewrite.target = real;
        std::free(real);
    }
    // Wherever the new file cannot be made (a folder that takes no new file, no
    // free inode, no room in the name for its longer name) or cannot take what
    // the old one has, the player still writes the file in place.
    if (may_write_beside(table, rewrite)) {
        rewrite.way = RewriteWay::beside;
        if (make_file_beside(file) == 0) {
            close(table);
            return 0;
        }
        rewrite.acl.reset();
    }
    rewrite.way = RewriteWay::in_place;
    file.fd = table;
    return 0;
}

int close_and_keep(OpenFile& file)
{
    int error = 0;
    switch (file.rewrite.way) {
    case RewriteWay::beside:
        // A write that failed has been reported; the old file stays.
        if (file.rewrite.write_failed) {
            discard_beside(file);
        } else {
            error = put_beside_in_place(file);
        }
        break;
    case RewriteWay::in_place: error = write_in_place(file); break;
    case RewriteWay::none: break;
    }
    close_and_discard(file);
    return error;
}

void close_and_discard(OpenFile& file)
{
    if (file.rewrite.way == RewriteWay::beside) {
        discard_beside(file);
    }
    file.rewrite.way = RewriteWay::none;
    file.rewrite.held.clear();
    file.reader.reset();
    if (file.fd >= 0) {
        close(file.fd);
        file.fd = -1;
    }
}

}  // namespace platform::machine
