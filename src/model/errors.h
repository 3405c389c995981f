// The program's error numbers, and how the system's failures become them.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "console/run_error.h"

namespace quentaro {

inline constexpr int kErrorIllegalFunctionCall = 5;
inline constexpr int kErrorOverflow = 6;
inline constexpr int kErrorDeviceTimeout = 24;
inline constexpr int kErrorOutOfPaper = 27;
inline constexpr int kErrorOutOfMemory = 7;
inline constexpr int kErrorFileNotFound = 53;
inline constexpr int kErrorDeviceIo = 57;
inline constexpr int kErrorDiskFull = 61;
inline constexpr int kErrorInputPastEnd = 62;
inline constexpr int kErrorBadFileName = 64;
inline constexpr int kErrorTooManyFiles = 67;
inline constexpr int kErrorPermissionDenied = 70;
inline constexpr int kErrorDiskNotReady = 71;
inline constexpr int kErrorPathFileAccess = 75;
inline constexpr int kErrorPathNotFound = 76;

// The error number for an errno value. ENOENT gives 53: the callers that know a folder is
// missing raise 76 themselves.
int errorNumberForErrno(int errnoValue);

// The error number for a printer device that refuses to open: out of paper (ENOSPC) 27, busy
// (EBUSY, EAGAIN) 24, not allowed (EACCES, EPERM) 75, anything else 57.
int errorNumberForDeviceOpen(int errnoValue);

// The RunError of a failed file call, as errorNumberForErrno numbers it, with its cause where
// the number is shared (75: EACCES and EPERM a permission refused, EISDIR and the like no plain
// file).
RunError errorForErrno(int errnoValue);
// The same for an open that creates the file when it is missing: there ENOENT can only mean
// that a folder of the path is missing (76).
RunError errorForCreate(int errnoValue);
// A name that is no plain file where one was to be read or written (a folder, a FIFO, a device):
// 75.
RunError notPlainFileError();

// Throws the RunError for an errno value.
[[noreturn]] void raiseSystemError(int errnoValue);

// What an error number means, in a few words for a message on standard error ("file not
// found"), with its cause where the number is shared ("permission denied", "not a plain file");
// "error" for a number the program does not give. The screens show the number alone.
const char* errorText(int number, ErrorCause cause = ErrorCause::Unsaid);

// A text for a message of a command without a screen, safe for the user's terminal and
// readable: well-formed UTF-8 as it is, every control code (0-31, 127, U+0080-U+009F) and every
// byte that is not part of a well-formed UTF-8 character as "?". So no file name, address or
// customer can move the cursor, clear the screen or change the terminal's settings.
std::string messageText(std::string_view text);

struct FileMessage;

// What went wrong with a file, or with a row of one, for a command without a screen: the
// number of an error of the program (its text from the table, then the number), a reason in the
// command's own words, or both. Every message about a file is made from one, by
// writeFileMessage alone.
class Fault {
  public:
    // "file not found (error 53)"; of a RunError with its cause ("permission denied (error
    // 75)").
    static Fault of(int number, ErrorCause cause = ErrorCause::Unsaid);
    static Fault of(const RunError& error);
    // "changed while it was read"
    static Fault because(std::string reason);
    // What failed, then the number's text: "not closed: archive/1989-03/A.STA: disk full (error
    // 61)"; `after` follows the number ("; the run stopped ...").
    static Fault at(std::string what, const RunError& error, std::string after = "");
    // The command's own words for the number: "not a complete setup file (error 62)".
    static Fault worded(std::string words, int number);

    // The error number; 0 for a reason alone.
    int number() const { return number_; }

  private:
    friend void writeFileMessage(std::ostream& errors, const FileMessage& message);
    // The fault as the message says it, after the file's name.
    std::string text() const;

    enum class Form { Number, Reason, At, Worded };
    Fault(Form form, std::string words, int number, std::string after = "",
          ErrorCause cause = ErrorCause::Unsaid);

    Form form_;
    std::string words_;
    int number_;
    std::string after_;
    ErrorCause cause_;
};

// The file or folder a message names (UTF-8, as shown; also an option such as --from), for a
// row of a CSV file its line, and what went wrong.
struct FileMessage {
    FileMessage(std::string_view name, Fault fault);
    FileMessage(std::string_view name, int line, Fault fault);

    std::string name;
    int line = 0;  // 0: the file as a whole
    Fault fault;
};

// The one writer of the messages about files of the commands without a screen, one line on
// `errors`: "quentaro: A.STA: file not found (error 53)", "quentaro: A.STA: changed while it was
// read", "quentaro: APRIL.CSV:7: the charge ... (such as 1250.00)". The name and the texts are
// written as messageText() makes them.
void writeFileMessage(std::ostream& errors, const FileMessage& message);

// A message of such a command about its run rather than one file: "quentaro: TEXT", one line,
// the text as messageText() makes it.
void writeRunMessage(std::ostream& errors, std::string_view text);

}  // namespace quentaro
