// The error numbers of failed system calls, and the text of each number.
#include <gtest/gtest.h>

#include <cerrno>
#include <iterator>
#include <set>
#include <string>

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

// One table read two ways: a failed file call, and a printer device that refuses to open.
TEST(ErrorNumbers, ADeviceThatRefusesToOpenReadsTheSameTable) {
    struct Case {
        int errnoValue;
        int file;
        int deviceOpen;
    };
    const Case cases[] = {
        {ENOSPC, kErrorDiskFull, kErrorOutOfPaper},
        {EBUSY, kErrorPathFileAccess, kErrorDeviceTimeout},
        {EAGAIN, kErrorDeviceIo, kErrorDeviceTimeout},
        {EACCES, kErrorPathFileAccess, kErrorPathFileAccess},
        {EPERM, kErrorPathFileAccess, kErrorPathFileAccess},
        {ENOENT, kErrorFileNotFound, kErrorDeviceIo},
        {ENODEV, kErrorDiskNotReady, kErrorDeviceIo},
        {EROFS, kErrorPermissionDenied, kErrorDeviceIo},
        {EOWNERDEAD, kErrorDeviceIo, kErrorDeviceIo},  // in neither column: 57
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorNumberForErrno(c.errnoValue), c.file) << c.errnoValue;
        EXPECT_EQ(errorNumberForDeviceOpen(c.errnoValue), c.deviceOpen) << c.errnoValue;
    }
}

// The commands without a screen name each failure with the number's text: every number the
// program gives has one of its own.
TEST(ErrorNumbers, EveryNumberHasItsText) {
    const int numbers[] = {
        kErrorIllegalFunctionCall, kErrorOverflow,       kErrorOutOfMemory,  kErrorDeviceTimeout,
        kErrorOutOfPaper,          kErrorFileNotFound,   kErrorDeviceIo,     kErrorDiskFull,
        kErrorInputPastEnd,        kErrorBadFileName,    kErrorTooManyFiles, kErrorPermissionDenied,
        kErrorDiskNotReady,        kErrorPathFileAccess, kErrorPathNotFound};
    std::set<std::string> texts;
    for (int number : numbers) {
        EXPECT_STRNE(errorText(number), "error") << number;
        texts.insert(errorText(number));
    }
    EXPECT_EQ(texts.size(), std::size(numbers));
    EXPECT_STREQ(errorText(99), "error");
    EXPECT_EQ(errorMessage("A.STA", 53), "quentaro: A.STA: file not found (error 53)");
    EXPECT_EQ(errorMessage("CUT.STA", 62),
              "quentaro: CUT.STA: not a complete statement file (error 62)");
    EXPECT_EQ(errorMessage("OLD", 75), "quentaro: OLD: not a plain file or not allowed (error 75)");
    EXPECT_EQ(errorMessage("M\xc3\x9cLLER.STA", 61),
              "quentaro: M\xc3\x9cLLER.STA: disk full (error 61)");
}

}  // namespace
}  // namespace quentaro
