// The printed statement: the print run and the page of one copy.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>

#include "model/app.h"
#include "print/letterhead.h"
#include "print/print_copies.h"
#include "print/printer_channel.h"

namespace quentaro {

inline constexpr const char* kStopPrintingText = "Press any key to stop printing";

enum class CopyEnd {
    Printed,
    Stopped,  // keyPressed said yes after a row: nothing more of the run is printed
    Refused,  // mixed escape flags: nothing of the copy was sent
};

// The copies of one print run, the one way a copy is printed. A copy: top inch, header, body,
// the 36 rows, fill, footer and disclaimer; keyPressed is asked after each row. printCopy
// recomputes the running balances of the statement, uses copyNumber and copiesRequested of the
// print state and sets printedLines and lastPrintedBalance.
// Most of a copy is the same in every copy: each part of it that starts at column 0 (after a
// line end) is made once into memory and its lines are sent again from there, one write per
// line as when they are made; the rows one by one, with keyPressed asked after each. The parts:
// the top inch with the title line (whenever a copy starts at column 0), the copy line (made
// for every copy), the date and phone lines (for each date) and everything after the header.
// A part met at another column, or that cannot be made into memory (a code outside a byte), is
// made as it is sent. The run works on the statement and the setup it is given, which must
// outlive it and not change while it lasts; a channel shares the lines it has collected of the
// run (RecordedLines), so it may outlive the run.
class CopyRun {
  public:
    CopyRun(Statement& statement, const SetupRecord& setup);
    CopyRun(const CopyRun&) = delete;
    CopyRun& operator=(const CopyRun&) = delete;
    CopyEnd printCopy(PrinterChannel& channel, PrintState& print, const std::string& date,
                      const std::function<bool()>& keyPressed);

  private:
    struct SharedLines {
        bool made = false;
        bool failed = false;
        RecordedLines lines;
    };
    struct RecordedRow {
        std::size_t lineEnd = 0;  // the recorded lines up to the end of the row
        double balanceAfter = 0;  // lastPrintedBalance once the row is printed
    };
    template <class Make>
    void sendShared(PrinterChannel& channel, SharedLines& part, const Make& make);
    bool recordBody();

    Statement& statement_;
    const SetupRecord& setup_;
    HeaderForm form_;
    SharedLines title_;
    SharedLines dateLines_;
    std::string date_;
    SharedLines body_;
    std::size_t bodyLines_ = 0;  // the lines of the body above the rows
    std::array<RecordedRow, kMaxLines> rows_{};
};

// All copies of copiesRequested, under "Press any key to stop printing".
RunEnd printStatement(App& app, PrinterChannel& channel);

}  // namespace quentaro
