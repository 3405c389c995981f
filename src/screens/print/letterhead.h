// The four header lines of every printed copy, with the printer's expanded and condensed codes.
#pragma once

#include <string>

#include "model/statement.h"
#include "print/printer_channel.h"

namespace quentaro {

enum class HeaderForm {
    WithoutLetterhead,  // letterheadFlag "N" or "n"
    Coded,              // each escape flag "Y" or "N"
    Plain,              // all four escape flags empty
    Mixed,              // anything else: the run is refused
};

HeaderForm chooseHeaderForm(const SetupRecord& setup);

// The header in three parts, which a copy sends one after the other (CopyRun), each ending
// with a line end: the title line (H1), the copy line (H2), the date line and the phone line
// (H3, H4). form is not Mixed. A code outside 0..255 stops at that byte with RunError 5.
void sendTitleLine(PrinterChannel& channel, const SetupRecord& setup, HeaderForm form);
void sendCopyLine(PrinterChannel& channel, const SetupRecord& setup, HeaderForm form,
                  float copyNumber, float copiesRequested);
void sendDateLines(PrinterChannel& channel, const SetupRecord& setup, HeaderForm form,
                   const std::string& date);

}  // namespace quentaro
