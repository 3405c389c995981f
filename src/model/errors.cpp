#include "model/errors.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "console/cp437.h"
#include "console/run_error.h"

namespace quentaro {

namespace {

// How a failed system call shows, by its errno value: as the failure of a file or folder call
// (with its cause where the number is shared), and as a printer device's refusal to open. An
// errno value not here is an input/output error (57) for both.
struct ErrnoNumbers {
    int errnoValue;
    int file;
    int deviceOpen;
    ErrorCause cause = ErrorCause::Unsaid;
};

constexpr ErrorCause kDenied = ErrorCause::PermissionDenied;
constexpr ErrorCause kNotPlain = ErrorCause::NotPlainFile;

constexpr ErrnoNumbers kErrnoNumbers[] = {
    {ENOENT, kErrorFileNotFound, kErrorDeviceIo},
    // A full printer is out of paper; a busy one (held open by another program) is waited for
    // until it times out.
    {ENOSPC, kErrorDiskFull, kErrorOutOfPaper},
    {EDQUOT, kErrorDiskFull, kErrorDeviceIo},
    {EFBIG, kErrorDiskFull, kErrorDeviceIo},
    {EROFS, kErrorPermissionDenied, kErrorDeviceIo},
    {EACCES, kErrorPathFileAccess, kErrorPathFileAccess, kDenied},
    {EPERM, kErrorPathFileAccess, kErrorPathFileAccess, kDenied},
    {EISDIR, kErrorPathFileAccess, kErrorDeviceIo, kNotPlain},
    // A running program, or a file the system holds (a mount point): not this program's to
    // change.
    {ETXTBSY, kErrorPathFileAccess, kErrorDeviceIo, kDenied},
    {EBUSY, kErrorPathFileAccess, kErrorDeviceTimeout, kDenied},
    {EAGAIN, kErrorDeviceIo, kErrorDeviceTimeout},
    // A name taken by something else where a new file was to be made.
    {EEXIST, kErrorPathFileAccess, kErrorDeviceIo, kNotPlain},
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

RunError errorForErrno(int errnoValue) {
    const ErrnoNumbers* row = errnoNumbers(errnoValue);
    return row != nullptr ? RunError(row->file, row->cause) : RunError(kErrorDeviceIo);
}

RunError errorForCreate(int errnoValue) {
    return errnoValue == ENOENT ? RunError(kErrorPathNotFound) : errorForErrno(errnoValue);
}

RunError notPlainFileError() {
    return RunError(kErrorPathFileAccess, ErrorCause::NotPlainFile);
}

void raiseSystemError(int errnoValue) {
    throw errorForErrno(errnoValue);
}

namespace {

struct ErrorText {
    int number;
    const char* text;
    ErrorCause cause = ErrorCause::Unsaid;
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
    {kErrorPathFileAccess, "permission denied", ErrorCause::PermissionDenied},
    {kErrorPathFileAccess, "not a plain file", ErrorCause::NotPlainFile},
    // Only where the program has not been told which (a number without its RunError).
    {kErrorPathFileAccess, "not a plain file or not allowed"},
    {kErrorPathNotFound, "folder not found"},
};

}  // namespace

const char* errorText(int number, ErrorCause cause) {
    const auto text = [number](ErrorCause which) {
        return std::find_if(
            std::begin(kErrorTexts), std::end(kErrorTexts),
            [&](const ErrorText& e) { return e.number == number && e.cause == which; });
    };
    const auto* found = text(cause);
    if (found == std::end(kErrorTexts)) {
        found = text(ErrorCause::Unsaid);
    }
    return found == std::end(kErrorTexts) ? "error" : found->text;
}

std::string messageText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        const std::optional<Utf8Char> next = utf8First(text);
        const bool control =
            next && (next->ch < 32 || next->ch == 127 || (next->ch >= 0x80 && next->ch <= 0x9F));
        if (!next || !next->wellFormed || control) {
            // A control code is one "?"; a byte that is not part of a well-formed character
            // (stray, overlong, a surrogate) is one "?" of its own.
            shown += '?';
            text.remove_prefix(next && next->wellFormed ? next->length : 1);
            continue;
        }
        shown.append(text.substr(0, next->length));
        text.remove_prefix(next->length);
    }
    return shown;
}

Fault::Fault(Form form, std::string words, int number, std::string after, ErrorCause cause)
    : form_(form),
      words_(std::move(words)),
      number_(number),
      after_(std::move(after)),
      cause_(cause) {}

Fault Fault::of(int number, ErrorCause cause) {
    return Fault(Form::Number, "", number, "", cause);
}

Fault Fault::of(const RunError& error) {
    return of(error.number, error.cause);
}

Fault Fault::because(std::string reason) {
    return Fault(Form::Reason, std::move(reason), 0);
}

Fault Fault::at(std::string what, const RunError& error, std::string after) {
    return Fault(Form::At, std::move(what), error.number, std::move(after), error.cause);
}

Fault Fault::worded(std::string words, int number) {
    return Fault(Form::Worded, std::move(words), number);
}

std::string Fault::text() const {
    const std::string numbered = " (error " + std::to_string(number_) + ")";
    switch (form_) {
        case Form::Number:
            return errorText(number_, cause_) + numbered;
        case Form::Reason:
            return words_;
        case Form::At:
            return words_ + ": " + errorText(number_, cause_) + numbered + after_;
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
    errors << "quentaro: " << messageText(message.name);
    if (message.line > 0) {
        errors << ':' << message.line;
    }
    errors << ": " << messageText(message.fault.text()) << '\n';
}

void writeRunMessage(std::ostream& errors, std::string_view text) {
    errors << "quentaro: " << messageText(text) << '\n';
}

}  // namespace quentaro
