// The host's failures in the machine's error numbers, for each kind of file work.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/machine/file_errors.h"

namespace {

using platform::machine::error_of_host_failure;
using platform::machine::FileWork;

TEST(FileErrors, EachFailureOfTheHostAsOpenReadOrWriteAndDeleteGiveIt)
{
    const struct {
        int code;
        int open;
        int access;  // a read, a write, a rewrite put in place
        int remove;
    } cases[] = {
        // Refused: 70 wherever it is met, but 55 for a file that cannot be deleted.
        {EACCES, 70, 70, 55},
        {EPERM, 70, 70, 55},
        {EROFS, 70, 70, 55},
        // In use.
        {ETXTBSY, 70, 75, 55},
        {EBUSY, 53, 75, 55},
        // Names that lead nowhere.
        {EISDIR, 70, 75, 53},
        {ENOTDIR, 76, 75, 53},
        {ENAMETOOLONG, 64, 75, 53},
        {ENOENT, 53, 75, 53},  // the open tells a missing folder apart itself (76)
        // Anything else: "File not found" to open or delete, an access error to read or write.
        {ENOSPC, 53, 75, 53},
        {EIO, 53, 75, 53},
        {EDQUOT, 53, 75, 53},
        {ELOOP, 53, 75, 53},
        {0, 53, 75, 53},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.code));
        EXPECT_EQ(error_of_host_failure(c.code, FileWork::open), c.open);
        EXPECT_EQ(error_of_host_failure(c.code, FileWork::access), c.access);
        EXPECT_EQ(error_of_host_failure(c.code, FileWork::remove), c.remove);
    }
}

}  // namespace
