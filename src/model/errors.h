// The program's error numbers, and how the system's failures become them.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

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

// The error number for an open that creates the file when it is missing: there ENOENT can only
// mean that a folder of the path is missing (76).
int errorNumberForCreate(int errnoValue);

// The error number for a printer device that refuses to open: out of paper (ENOSPC) 27, busy
// (EBUSY, EAGAIN) 24, not allowed (EACCES, EPERM) 75, anything else 57.
int errorNumberForDeviceOpen(int errnoValue);

// Throws the RunError for an errno value.
[[noreturn]] void raiseSystemError(int errnoValue);

// What an error number means, in a few words for a message on standard error ("file not
// found"); "error" for a number the program does not give. The screens show the number alone.
const char* errorText(int number);

struct FileMessage;

// What went wrong with a file, or with a row of one, for a command without a screen: the
// number of an error of the program (its text from the table, then the number), a reason in the
// command's own words, or both. Every message about a file is made from one, by
// writeFileMessage alone.
class Fault {
  public:
    // "file not found (error 53)"
    static Fault of(int number);
    // "changed while it was read"
    static Fault because(std::string reason);
    // What failed, then the number's text: "not closed: archive/1989-03/A.STA: disk full (error
    // 61)"; `after` follows the number ("; the run stopped ...").
    static Fault at(std::string what, int number, std::string after = "");
    // The command's own words for the number: "not a complete setup file (error 62)".
    static Fault worded(std::string words, int number);

    // The error number; 0 for a reason alone.
    int number() const { return number_; }

  private:
    friend void writeFileMessage(std::ostream& errors, const FileMessage& message);
    // The fault as the message says it, after the file's name.
    std::string text() const;

    enum class Form { Number, Reason, At, Worded };
    Fault(Form form, std::string words, int number, std::string after = "");

    Form form_;
    std::string words_;
    int number_;
    std::string after_;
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
// read", "quentaro: APRIL.CSV:7: the charge ... (such as 1250.00)".
void writeFileMessage(std::ostream& errors, const FileMessage& message);

// A message of such a command about its run rather than one file: "quentaro: TEXT", one line.
void writeRunMessage(std::ostream& errors, std::string_view text);

}  // namespace quentaro
