#include "model/errors.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "console/run_error.h"

namespace quentaro {

int errorNumberForErrno(int errnoValue) {
    switch (errnoValue) {
        case ENOENT:
            return kErrorFileNotFound;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kErrorDiskFull;
        case EROFS:
            return kErrorPermissionDenied;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ETXTBSY:
        case EBUSY:
        case EEXIST:
            return kErrorPathFileAccess;
        case ENOTDIR:
        case ELOOP:
            return kErrorPathNotFound;
        case EMFILE:
        case ENFILE:
            return kErrorTooManyFiles;
        case ENAMETOOLONG:
        case EINVAL:
            return kErrorBadFileName;
        case ENOMEDIUM:
        case ENXIO:
        case ENODEV:
            return kErrorDiskNotReady;
        case ENOMEM:
            return kErrorOutOfMemory;  // the kernel could not get the memory for the call
        case EIO:
        default:
            return kErrorDeviceIo;
    }
}

int errorNumberForCreate(int errnoValue) {
    return errnoValue == ENOENT ? kErrorPathNotFound : errorNumberForErrno(errnoValue);
}

void raiseSystemError(int errnoValue) {
    throw RunError(errorNumberForErrno(errnoValue));
}

namespace {

struct ErrorText {
    int number;
    const char* text;
};

// Every number the program gives, by what it means here (a statement file, a printer, a
// folder), not by the old general names ("Input past end", "Path/File access error").
constexpr ErrorText kErrorTexts[] = {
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
};

}  // namespace

const char* errorText(int number) {
    const auto* found = std::find_if(std::begin(kErrorTexts), std::end(kErrorTexts),
                                     [number](const ErrorText& e) { return e.number == number; });
    return found == std::end(kErrorTexts) ? "error" : found->text;
}

std::string errorMessage(std::string_view name, int number) {
    return "quentaro: " + std::string(name) + ": " + errorText(number) + " (error " +
           std::to_string(number) + ")";
}

}  // namespace quentaro
