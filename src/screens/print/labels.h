// The sheet of mailing labels with the envelope insert, and the form feed.
#pragma once

#include "model/app.h"
#include "print/printer_channel.h"

namespace quentaro {

inline constexpr const char* kLabelsQuestion =
    "Print cut-and-paste labels and envelope insert? (Y/N) ";
inline constexpr const char* kReadyPaperText =
    "Ready paper in printer and press any key to continue";
inline constexpr const char* kPrintingText = "Printing...";

// Two label pairs, then the insert for a number-10 window envelope: 66 line advances.
void printLabelSheet(PrinterChannel& channel, const Statement& statement, const SetupRecord& setup);

// 65 line-feed bytes and a line end: one page of 66 lines.
void formFeed(PrinterChannel& channel);

// The question after the last copy, then the sheet; always ends at the main menu.
Screen printLabelsAndInsert(App& app);

}  // namespace quentaro
