// The error number of an open that creates a missing file.
#include <gtest/gtest.h>

#include <cerrno>

#include "model/errors.h"

namespace quentaro {
namespace {

TEST(ErrorNumbers, AnOpenThatCreatesTakesAMissingNameForAMissingFolder) {
    struct Case {
        int errnoValue;
        int number;
    };
    const Case cases[] = {
        {ENOENT, kErrorPathNotFound},   {ENOTDIR, kErrorPathNotFound},   {ENOSPC, kErrorDiskFull},
        {EISDIR, kErrorPathFileAccess}, {EROFS, kErrorPermissionDenied}, {EIO, kErrorDeviceIo},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorNumberForCreate(c.errnoValue), c.number) << c.errnoValue;
    }
    EXPECT_EQ(errorNumberForErrno(ENOENT), kErrorFileNotFound);
    EXPECT_EQ(kErrorDeviceTimeout, 24);
    EXPECT_EQ(kErrorOutOfPaper, 27);
}

}  // namespace
}  // namespace quentaro
