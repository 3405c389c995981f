// How the file system's failures become the program's error numbers.
#pragma once

namespace quentaro {

inline constexpr int kErrorIllegalFunctionCall = 5;
inline constexpr int kErrorOverflow = 6;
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

// Throws the RunError for an errno value.
[[noreturn]] void raiseSystemError(int errnoValue);

}  // namespace quentaro
