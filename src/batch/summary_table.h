// The rows of the month-end summary and their two forms: the table for an 80-column terminal
// and the CSV for a spreadsheet.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "batch/aging.h"
#include "console/terminal.h"
#include "model/statement.h"

namespace quentaro {

struct SummaryRow {
    std::string file;      // PC bytes, as the directory listing shows the name
    std::string customer;  // PC bytes
    int lines = 0;
    std::string lastDate;  // the last line's date as typed; empty without lines
    Aging aging;
};

// The row of a loaded statement (its running balances are computed on it), its balance forward
// made of `forward` (ArchiveLookup::forwardOf).
SummaryRow summaryRow(const std::string& file, Statement& statement, const Date& asOf,
                      std::vector<OpenItem> forward);

// By closing balance, largest first, or by customer name without regard to letter case; rows
// that tie keep the order of their file names.
void sortSummaryRows(std::vector<SummaryRow>& rows, bool byCustomer);

// The table: a title with the as-of date, a heading of two lines, two lines for every
// statement, the totals and, when a row is marked, the notes on dates that do not read and on
// PRIOR that the archive does not explain. Every line fits 79 columns while the amounts fit
// their money picture.
void writeSummaryTable(const std::vector<SummaryRow>& rows, const Date& asOf, std::ostream& out);

// A header record and one record for every statement; its last two fields mark a date that
// does not read and PRIOR that the archive does not explain.
void writeSummaryCsv(const std::vector<SummaryRow>& rows, std::ostream& out);

}  // namespace quentaro
