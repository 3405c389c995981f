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

// The commands without a screen name each failure with the number's text.
TEST(ErrorNumbers, EveryNumberHasItsText) {
    struct Case {
        int number;
        const char* text;
    };
    const Case cases[] = {
        {kErrorIllegalFunctionCall, "a printer code outside 0 to 255"},
        {kErrorOverflow, "a number out of range"},
        {kErrorOutOfMemory, "out of memory"},
        {kErrorDeviceTimeout, "printer time-out"},
        {kErrorOutOfPaper, "printer out of paper"},
        {kErrorFileNotFound, "file not found"},
        {kErrorDeviceIo, "input/output error"},
        {kErrorDiskFull, "disk full"},
        {kErrorInputPastEnd, "not a complete statement file"},
        {kErrorBadFileName, "bad file name"},
        {kErrorTooManyFiles, "too many files open"},
        {kErrorPermissionDenied, "write-protected"},
        {kErrorDiskNotReady, "disk not ready"},
        {kErrorPathFileAccess, "not a plain file or not allowed"},
        {kErrorPathNotFound, "folder not found"},
        {99, "error"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(errorText(c.number), c.text) << c.number;
    }
    EXPECT_EQ(errorMessage("A.STA", 53), "quentaro: A.STA: file not found (error 53)");
    EXPECT_EQ(errorMessage("M\xc3\x9cLLER.STA", 61),
              "quentaro: M\xc3\x9cLLER.STA: disk full (error 61)");
}

}  // namespace
}  // namespace quentaro
