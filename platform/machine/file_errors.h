// How a failing call of the host's file system shows in the machine's error
// numbers, by the work that failed: opening a file, reading or writing one that
// is open (putting a rewrite in place included), or deleting one.
//
// A file that may not be written or may not be reached (its mode, a read-only
// disk) is refused with 70 "Permission denied" by an open, a read and a write
// alike. The cases that truly differ between them:
// - a delete reports a protected, locked or busy file as 55 "File already open",
//   as the old runtime reported a file that it could not delete;
// - an open also refuses a folder and a running program's file with 70, and
//   gives 76 for a path through something that is no folder, 64 for a name too
//   long; a missing file is 53, or 76 when its folder is missing too, which only
//   the open can tell (files.cpp);
// - what is not listed is 53 "File not found" for an open and a delete, and 75
//   "Path/File access error" for a read or a write.
#pragma once

#include <cerrno>

#include "platform/errors.h"

namespace platform::machine {

enum class FileWork { open, access, remove };

struct HostFailure {
    int code;  // errno
    int open;
    int access;
    int remove;
};

inline constexpr HostFailure host_failures[] = {
    // errno        open                     read, write                delete
    {EACCES, ERROR_PERMISSION_DENIED, ERROR_PERMISSION_DENIED, ERROR_FILE_ALREADY_OPEN},
    {EPERM, ERROR_PERMISSION_DENIED, ERROR_PERMISSION_DENIED, ERROR_FILE_ALREADY_OPEN},
    {EROFS, ERROR_PERMISSION_DENIED, ERROR_PERMISSION_DENIED, ERROR_FILE_ALREADY_OPEN},
    {ETXTBSY, ERROR_PERMISSION_DENIED, ERROR_PATH_FILE_ACCESS, ERROR_FILE_ALREADY_OPEN},
    {EBUSY, ERROR_FILE_NOT_FOUND, ERROR_PATH_FILE_ACCESS, ERROR_FILE_ALREADY_OPEN},
    {EISDIR, ERROR_PERMISSION_DENIED, ERROR_PATH_FILE_ACCESS, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND, ERROR_PATH_FILE_ACCESS, ERROR_FILE_NOT_FOUND},
    {ENAMETOOLONG, ERROR_BAD_FILE_NAME, ERROR_PATH_FILE_ACCESS, ERROR_FILE_NOT_FOUND},
};
// Every other failure.
inline constexpr HostFailure other_host_failure = {0, ERROR_FILE_NOT_FOUND, ERROR_PATH_FILE_ACCESS,
                                                   ERROR_FILE_NOT_FOUND};

constexpr int error_of_host_failure(int code, FileWork work)
{
    HostFailure failure = other_host_failure;
    for (const HostFailure& listed : host_failures) {
        if (listed.code == code) {
            failure = listed;
        }
    }
    switch (work) {
    case FileWork::open: return failure.open;
    case FileWork::access: return failure.access;
    case FileWork::remove: return failure.remove;
    }
    return failure.open;
}

}  // namespace platform::machine
