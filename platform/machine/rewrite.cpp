// The rewrite of a regular file opened for output, the top-ten table among them.
//
// The old runtime emptied the file at the open and wrote it line by line, so a
// program that stopped half-way (a closed window, No at a report, a full disk)
// left half a table. Here the way is chosen at the open, before anything is
// written and before the player types a name for it:
// - beside: the new contents go to a file of the program's own beside the old
//   one, which the close puts in its place in one rename once every write has
//   gone through; only where that file can take everything the old one had (its
//   owner, group, mode and ACL, its one name, its mount) and where the folder
//   lets the rename replace the name and lets the new file be removed again
//   (rewrite_beside.cpp);
// - in place everywhere else: the output is held until the close and written
//   there over the old file at once, after its room has been reserved
//   (rewrite_in_place.cpp).
// A file that could not be written in place is refused at the open.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/machine/open_files.h"

namespace platform::machine {

int open_for_rewrite(const std::string& path, bool exists, OpenFile& file)
{
    Rewrite& rewrite = file.rewrite;
    rewrite.target = path;
    rewrite.replacing = exists;
    if (!rewrite.replacing) {
        // A new file is made beside its name too, so that no half of it is ever
        // seen under the name; a folder that takes no new file refuses it.
        rewrite.way = RewriteWay::beside;
        const int failure = make_file_beside(file);
        return failure == 0 ? 0 : error_of_open(failure, path);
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
    if (may_write_beside(table, rewrite)) {
        rewrite.way = RewriteWay::beside;
        const int failure = make_file_beside(file);
        if (failure == 0) {
            close(table);
            return 0;
        }
        // A folder that takes no new file, or a new file that cannot have the old
        // one's owner, still lets the player write the file in place.
        if (failure != EACCES && failure != EPERM && failure != EROFS && failure != ENOTSUP) {
            close(table);
            return error_of_open(failure, path);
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
