// The printed statement: the copies prompt, the print run and the page of one copy.
#pragma once

#include <functional>
#include <string>

#include "model/app.h"
#include "print/printer_channel.h"

namespace quentaro {

inline constexpr const char* kCopiesPrompt = "Enter Number of Copies to Print: ";
inline constexpr const char* kStopPrintingText = "Press any key to stop printing";

enum class CopyEnd {
    Printed,
    Stopped,  // keyPressed said yes after a row: nothing more of the run is printed
    Refused,  // mixed escape flags: nothing of the copy was sent
};

// One copy: top inch, header, body, the 36 rows, fill, footer and disclaimer. keyPressed is
// asked after each row. Recomputes the running balances of the statement; uses copyNumber
// and copiesRequested of the print state and sets printedLines and lastPrintedBalance.
CopyEnd printCopy(PrinterChannel& channel, Statement& statement, const SetupRecord& setup,
                  PrintState& print, const std::string& date,
                  const std::function<bool()>& keyPressed);

// Asks until a count from 1 to kMaxCopies is typed; Escape throws Abort.
void askCopies(App& app);

enum class RunEnd { Finished, Stopped, Refused };

// All copies of copiesRequested, under "Press any key to stop printing".
RunEnd printStatement(App& app, PrinterChannel& channel);

}  // namespace quentaro
