// The error numbers of failed system calls, and the text of each number.
#include <gtest/gtest.h>

#include <cerrno>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "console/cp437.h"
#include "console/run_error.h"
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
        EXPECT_EQ(errorForCreate(c.errnoValue).number, c.number) << c.errnoValue;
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
        {{"A.STA", Fault::at("not closed: archive/1989-03/A.STA", RunError(61))},
         "quentaro: A.STA: not closed: archive/1989-03/A.STA: disk full (error 61)\n"},
        {{"A.STA", Fault::at("sent, but MAIL.LOG could not be written", RunError(57), "; stopped")},
         "quentaro: A.STA: sent, but MAIL.LOG could not be written: input/output error (error "
         "57); stopped\n"},
        {{"STATESET", Fault::worded("not a complete setup file", 62)},
         "quentaro: STATESET: not a complete setup file (error 62)\n"},
        {{"APRIL.CSV", 7, Fault::because("no statement file is named")},
         "quentaro: APRIL.CSV:7: no statement file is named\n"},
        {{"APRIL.CSV", 9, Fault::at("B.STA", RunError(76))},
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

// Error 75 keeps its number and says which failure it is: a permission refused, or a name that
// is no plain file. Every errno value that gives 75 says which.
TEST(ErrorNumbers, SeventyFiveSaysWhichItIs) {
    const auto message = [](const RunError& error) {
        std::ostringstream errors;
        writeFileMessage(errors, {"A.STA", Fault::of(error)});
        return errors.str();
    };
    EXPECT_EQ(message(errorForErrno(EACCES)), "quentaro: A.STA: permission denied (error 75)\n");
    EXPECT_EQ(message(errorForErrno(EPERM)), "quentaro: A.STA: permission denied (error 75)\n");
    EXPECT_EQ(message(errorForErrno(EISDIR)), "quentaro: A.STA: not a plain file (error 75)\n");
    EXPECT_EQ(message(notPlainFileError()), "quentaro: A.STA: not a plain file (error 75)\n");
    EXPECT_EQ(message(errorForCreate(EACCES)), "quentaro: A.STA: permission denied (error 75)\n");
    EXPECT_EQ(message(errorForCreate(ENOENT)), "quentaro: A.STA: folder not found (error 76)\n");
    EXPECT_EQ(message(errorForErrno(EIO)), "quentaro: A.STA: input/output error (error 57)\n");
    std::ostringstream at;
    writeFileMessage(at, {"A.STA", Fault::at("not closed: archive/A.STA", errorForErrno(EACCES))});
    EXPECT_EQ(at.str(),
              "quentaro: A.STA: not closed: archive/A.STA: permission denied (error 75)\n");
    for (int errnoValue = 1; errnoValue < 200; ++errnoValue) {
        const RunError error = errorForErrno(errnoValue);
        EXPECT_EQ(error.number, errorNumberForErrno(errnoValue)) << errnoValue;
        if (error.number == kErrorPathFileAccess) {
            EXPECT_NE(error.cause, ErrorCause::Unsaid) << errnoValue;
        }
    }
}

// A text named in a message is readable UTF-8 that cannot drive the user's terminal: statement
// texts through their PC characters' Unicode forms, UTF-8 as it is, control codes and bytes that
// are not UTF-8 as "?". The name, the fault's words and a run's message alike.
TEST(ErrorNumbers, TextsInMessagesAreReadableAndCannotDriveTheTerminal) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"j\xc3\xb6rg@m\xc3\xbcller.example", "j\xc3\xb6rg@m\xc3\xbcller.example"},
        // A statement's name with PC characters, a bell (7) among them, as the commands name it.
        {cp437ToUtf8("M\x9aLLER\x07.STA"), "M\xc3\x9cLLER\xe2\x80\xa2.STA"},
        {"\x1b[2J\x1b]0;title\x07", "?[2J?]0;title?"},
        {"a\rb\nc\td\x7f", "a?b?c?d?"},
        {"\xc2\x9b"
         "31m",
         "?31m"},  // U+009B, the one-character escape
        {"\x9b"
         "31m\xc2\x85",
         "?31m?"},                          // a stray byte; U+0085
        {"\xff\xfe", "??"},                 // no UTF-8
        {"\xc0\xaf\xed\xa0\x80", "?????"},  // an overlong form, a surrogate
        {"\xe2\x82", "??"},                 // cut short
        {"\xc2\xa0\xe2\x82\xac\xf0\x9f\x93\x84", "\xc2\xa0\xe2\x82\xac\xf0\x9f\x93\x84"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(messageText(c.text), c.shown);
        std::ostringstream file;
        writeFileMessage(file, {c.text, Fault::at(c.text, RunError(53))});
        EXPECT_EQ(file.str(),
                  "quentaro: " + c.shown + ": " + c.shown + ": file not found (error 53)\n");
        std::ostringstream run;
        writeRunMessage(run, c.text);
        EXPECT_EQ(run.str(), "quentaro: " + c.shown + "\n");
    }
}

}  // namespace
}  // namespace quentaro
