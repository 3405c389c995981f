// The program's error numbers, and how the system's failures become them.
#pragma once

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

// An error number's text and the number, as the commands without a screen give them:
// "file not found (error 53)".
std::string numberedErrorText(int number);

// The message of the commands without a screen about one file or folder:
// "quentaro: A.STA: file not found (error 53)". `name` is UTF-8.
std::string errorMessage(std::string_view name, int number);

}  // namespace quentaro
