// The error numbers of failed system calls, and the text of each number.
#include <gtest/gtest.h>

#include <cerrno>
#include <iterator>
#include <set>
#include <sstream>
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
    const auto message = [](std::string_view name, int number) {
        std::ostringstream errors;
        writeFileMessage(errors, {name, Fault::of(number)});
        return errors.str();
    };
    EXPECT_EQ(message("A.STA", 53), "quentaro: A.STA: file not found (error 53)\n");
    EXPECT_EQ(message("CUT.STA", 62),
              "quentaro: CUT.STA: not a complete statement file (error 62)\n");
    EXPECT_EQ(message("OLD", 75), "quentaro: OLD: not a plain file or not allowed (error 75)\n");
    EXPECT_EQ(message("M\xc3\x9cLLER.STA", 61),
              "quentaro: M\xc3\x9cLLER.STA: disk full (error 61)\n");
}

// Every message about a file, in each of its forms, from the one writer.
TEST(ErrorNumbers, EachFormOfAFileMessage) {
    struct Case {
        FileMessage message;
        const char* line;
    };
    const Case cases[] = {
        {{"A.STA", Fault::because("changed while it was read")},
         "quentaro: A.STA: changed while it was read\n"},
        {{"A.STA", Fault::at("not closed: archive/1989-03/A.STA", 61)},
         "quentaro: A.STA: not closed: archive/1989-03/A.STA: disk full (error 61)\n"},
        {{"A.STA", Fault::at("sent, but MAIL.LOG could not be written", 57, "; stopped")},
         "quentaro: A.STA: sent, but MAIL.LOG could not be written: input/output error (error "
         "57); stopped\n"},
        {{"STATESET", Fault::worded("not a complete setup file", 62)},
         "quentaro: STATESET: not a complete setup file (error 62)\n"},
        {{"APRIL.CSV", 7, Fault::because("no statement file is named")},
         "quentaro: APRIL.CSV:7: no statement file is named\n"},
        {{"APRIL.CSV", 9, Fault::at("B.STA", 76)},
         "quentaro: APRIL.CSV:9: B.STA: folder not found (error 76)\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream errors;
        writeFileMessage(errors, c.message);
        EXPECT_EQ(errors.str(), c.line);
    }
    EXPECT_EQ(Fault::of(53).number(), 53);
    EXPECT_EQ(Fault::because("x").number(), 0);
    std::ostringstream run;
    writeRunMessage(run, "the output could not be written");
    EXPECT_EQ(run.str(), "quentaro: the output could not be written\n");
}

}  // namespace
}  // namespace quentaro
