// How far a month-end command over many statements is, on one line of the terminal that its
// standard error is: "412 of 1,000  ACME.STA". Every other line the run writes to that terminal
// goes through a ProgressBuffer, which erases the progress line first and draws it again after.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "console/terminal.h"

namespace quentaro {

class ProgressLine {
  public:
    // Drawn into `terminal` (standard error's own buffer), at most `columns()` - 1 characters
    // wide, redrawn at most ten times a second by `clock`.
    ProgressLine(Clock& clock, std::streambuf& terminal, std::function<int()> columns);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // The run is at statement `index` (from 1) of `total`, named `name` (UTF-8, as shown): drawn
    // at once the first time, then when a tenth of a second has passed since the last drawing.
    void step(std::size_t index, std::size_t total, std::string_view name);
    // The run is over: the line is erased until the next step.
    void end();

    // For the buffers of the run's other output: a line of it begins (the progress line is
    // erased first), and a line of it has ended (the progress line is drawn again once no
    // other line is left unfinished).
    void lineBegins();
    void lineEnds();

  private:
    void draw();
    void erase();

    Clock& clock_;
    std::streambuf& terminal_;
    std::function<int()> columns_;
    std::string text_;            // what is to be shown; empty after end()
    std::size_t drawnWidth_ = 0;  // the characters on the terminal now; 0: not drawn
    int openLines_ = 0;           // lines of other output begun and not ended
    double lastDrawn_ = -1;       // the clock's seconds of the day; -1: never
};

// The buffer of a stream of the run that writes to the terminal (standard error, and standard
// output when it is the same terminal): its bytes go to `target`, the progress line erased
// before the first byte of each line and drawn again after its end (`target` flushed first).
class ProgressBuffer : public std::streambuf {
  public:
    ProgressBuffer(ProgressLine& line, std::streambuf& target) : line_(line), target_(target) {}

    ProgressLine& line() { return line_; }

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

  private:
    ProgressLine& line_;
    std::streambuf& target_;
    bool atLineStart_ = true;
};

// The progress line of a run whose error stream writes through a ProgressBuffer; null for any
// other stream (a pipe, a file, a test's string). BatchRun shows its progress on it.
ProgressLine* progressLineOf(std::ostream& errors);

// The output and error streams of a month-end command: where standard error is a terminal,
// through a progress line (standard output too, when it is one); else the streams themselves.
class ProgressStreams {
  public:
    ProgressStreams(Clock& clock, std::ostream& out, std::ostream& errors, bool errorsOnTerminal,
                    bool outOnTerminal, std::function<int()> columns);

    std::ostream& out() { return outStream_ ? *outStream_ : out_; }
    std::ostream& errors() { return errorsStream_ ? *errorsStream_ : errors_; }

  private:
    std::ostream& out_;
    std::ostream& errors_;
    std::optional<ProgressLine> line_;
    std::optional<ProgressBuffer> errorsBuffer_;
    std::optional<ProgressBuffer> outBuffer_;
    std::optional<std::ostream> errorsStream_;
    std::optional<std::ostream> outStream_;
};

}  // namespace quentaro
