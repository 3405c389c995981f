// The two ways a command ends early.
#pragma once

#include <exception>
#include <string>

namespace quentaro {

// Escape in the line editor: the command is abandoned and the main menu follows.
struct Abort : std::exception {
    const char* what() const noexcept override { return "abort"; }
};

// A failure with the program's error number (53 file not found, 57 device I/O error, ...).
struct RunError : std::exception {
    explicit RunError(int n) : number(n), text("run error " + std::to_string(n)) {}
    int number;
    std::string text;
    const char* what() const noexcept override { return text.c_str(); }
};

}  // namespace quentaro
