// The two ways a command ends early.
#pragma once

#include <exception>
#include <string>

namespace quentaro {

// Escape in the line editor: the command is abandoned and the main menu follows.
struct Abort : std::exception {
    const char* what() const noexcept override { return "abort"; }
};

// Which of the failures that share an error number it was, where the number alone does not
// tell: 75 is a permission refused or a name that is no plain file (a folder, a pipe, a device).
// The screens show the number alone; the messages of the commands without a screen say which.
enum class ErrorCause {
    Unsaid,
    PermissionDenied,
    NotPlainFile,
};

// A failure with the program's error number (53 file not found, 57 device I/O error, ...).
struct RunError : std::exception {
    explicit RunError(int n, ErrorCause why = ErrorCause::Unsaid)
        : number(n), cause(why), text("run error " + std::to_string(n)) {}
    int number;
    ErrorCause cause;
    std::string text;
    const char* what() const noexcept override { return text.c_str(); }
};

}  // namespace quentaro
