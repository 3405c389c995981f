#include "model/errors.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <utility>

#include "console/run_error.h"

namespace quentaro {

namespace {

// How a failed system call shows, by its errno value: as the failure of a file or folder call,
// and as a printer device's refusal to open. An errno value not here is an input/output error
// (57) for both.
struct ErrnoNumbers {
    int errnoValue;
    int file;
    int deviceOpen;
};

constexpr ErrnoNumbers kErrnoNumbers[] = {
    {ENOENT, kErrorFileNotFound, kErrorDeviceIo},
    // A full printer is out of paper; a busy one (held open by another program) is waited for
    // until it times out.
    {ENOSPC, kErrorDiskFull, kErrorOutOfPaper},
    {EDQUOT, kErrorDiskFull, kErrorDeviceIo},
    {EFBIG, kErrorDiskFull, kErrorDeviceIo},
    {EROFS, kErrorPermissionDenied, kErrorDeviceIo},
    {EACCES, kErrorPathFileAccess, kErrorPathFileAccess},
    {EPERM, kErrorPathFileAccess, kErrorPathFileAccess},
    {EISDIR, kErrorPathFileAccess, kErrorDeviceIo},
    {ETXTBSY, kErrorPathFileAccess, kErrorDeviceIo},
    {EBUSY, kErrorPathFileAccess, kErrorDeviceTimeout},
    {EAGAIN, kErrorDeviceIo, kErrorDeviceTimeout},
    {EEXIST, kErrorPathFileAccess, kErrorDeviceIo},
    {ENOTDIR, kErrorPathNotFound, kErrorDeviceIo},
    {ELOOP, kErrorPathNotFound, kErrorDeviceIo},
    {EMFILE, kErrorTooManyFiles, kErrorDeviceIo},
    {ENFILE, kErrorTooManyFiles, kErrorDeviceIo},
    {ENAMETOOLONG, kErrorBadFileName, kErrorDeviceIo},
    {EINVAL, kErrorBadFileName, kErrorDeviceIo},
    {ENOMEDIUM, kErrorDiskNotReady, kErrorDeviceIo},
    {ENXIO, kErrorDiskNotReady, kErrorDeviceIo},
    {ENODEV, kErrorDiskNotReady, kErrorDeviceIo},
    // The kernel could not get the memory for the call.
    {ENOMEM, kErrorOutOfMemory, kErrorDeviceIo},
    {EIO, kErrorDeviceIo, kErrorDeviceIo},
};

const ErrnoNumbers* errnoNumbers(int errnoValue) {
    const auto* found = std::find_if(
        std::begin(kErrnoNumbers), std::end(kErrnoNumbers),
        [errnoValue](const ErrnoNumbers& row) { return row.errnoValue == errnoValue; });
    return found == std::end(kErrnoNumbers) ? nullptr : found;
}

}  // namespace

int errorNumberForErrno(int errnoValue) {
    const ErrnoNumbers* row = errnoNumbers(errnoValue);
    return row != nullptr ? row->file : kErrorDeviceIo;
}

int errorNumberForDeviceOpen(int errnoValue) {
    const ErrnoNumbers* row = errnoNumbers(errnoValue);
    return row != nullptr ? row->deviceOpen : kErrorDeviceIo;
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

Fault::Fault(Form form, std::string words, int number, std::string after)
    : form_(form), words_(std::move(words)), number_(number), after_(std::move(after)) {}

Fault Fault::of(int number) {
    return Fault(Form::Number, "", number);
}

Fault Fault::because(std::string reason) {
    return Fault(Form::Reason, std::move(reason), 0);
}

Fault Fault::at(std::string what, int number, std::string after) {
    return Fault(Form::At, std::move(what), number, std::move(after));
}

Fault Fault::worded(std::string words, int number) {
    return Fault(Form::Worded, std::move(words), number);
}

std::string Fault::text() const {
    const std::string numbered = " (error " + std::to_string(number_) + ")";
    switch (form_) {
        case Form::Number:
            return errorText(number_) + numbered;
        case Form::Reason:
            return words_;
        case Form::At:
            return words_ + ": " + errorText(number_) + numbered + after_;
        case Form::Worded:
            return words_ + numbered;
    }
    return words_;
}

FileMessage::FileMessage(std::string_view shownName, Fault what)
    : name(shownName), fault(std::move(what)) {}

FileMessage::FileMessage(std::string_view shownName, int csvLine, Fault what)
    : name(shownName), line(csvLine), fault(std::move(what)) {}

void writeFileMessage(std::ostream& errors, const FileMessage& message) {
    errors << "quentaro: " << message.name;
    if (message.line > 0) {
        errors << ':' << message.line;
    }
    errors << ": " << message.fault.text() << '\n';
}

void writeRunMessage(std::ostream& errors, std::string_view text) {
    errors << "quentaro: " << text << '\n';
}

}  // namespace quentaro
