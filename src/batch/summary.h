// The month-end overview of the statement files: quentaro --summary and quentaro --export.
// Both only read; neither draws a screen.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "batch/aging.h"
#include "console/terminal.h"
#include "printers/pdf_document.h"

namespace quentaro {

struct SummaryOptions {
    // The statement files; empty: every statement file of the working folder.
    std::vector<std::string> files;
    // The day the debts are aged to; unset: the clock's today. --as-of MM/DD/YY is read with
    // readLineDate (model/calendar.h), the rule of the lines' dates.
    std::optional<Date> asOf;
    bool sortByName = false;  // --sort name; else by closing balance, largest first
    bool csv = false;         // --csv
    // --pdf FILE.pdf: the table as the receivables report in that file (the working folder's
    // when relative) instead of on `out`, on `paper` (--paper).
    std::string pdf;
    Paper paper = Paper::Letter;
};

// quentaro --summary: the table (or CSV) on `out`, or the report in its file; skipped files
// named on `errors`. Returns 0, or 2 when any file was skipped (1 when `out` or the report could
// not be written).
int runSummary(const SummaryOptions& options, Clock& clock, const std::filesystem::path& workDir,
               std::ostream& out, std::ostream& errors);

// The description of the export's record of the balance forward, as the review screen names
// it; --import leaves such records out.
inline constexpr const char* kExportBalanceForward = "Balance Forward";

// quentaro --export [FILE...]: every statement line as CSV on `out`; without files, those of the
// working folder that --summary reads. Returns 0, or 2 when any file was skipped (1 when `out`
// could not be written).
int runExport(const std::vector<std::string>& files, const std::filesystem::path& workDir,
              std::ostream& out, std::ostream& errors);

}  // namespace quentaro
