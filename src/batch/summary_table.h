// The rows of the month-end summary and their two forms: the table for an 80-column terminal
// and the CSV for a spreadsheet.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/aging.h"
#include "batch/text_table.h"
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

// What the table's TOTAL row shows, summed from its rows in their order.
struct SummaryTotals {
    std::size_t statements = 0;
    int lines = 0;
    double balance = 0;
    std::array<double, kAgingColumns> columns{};
};

// The table on the sink: a title with the as-of date (and a blank line), a heading of two lines
// and its rule, two lines for every statement (kept together), the totals (with the rule above
// them) and, when a row is marked, the notes on dates that do not read and on PRIOR that the
// archive does not explain. Every line fits 79
// columns while the amounts fit their money picture. Returns the totals as the TOTAL row shows
// them.
SummaryTotals writeSummaryTable(const std::vector<SummaryRow>& rows, const Date& asOf,
                                TableSink& sink);

// A note under the table: a blank line and the note, kept on one page; an empty note writes
// nothing.
void writeNoteUnderTable(std::string_view note, TableSink& sink);

// Of the rows, those that owe the most, at most `count`, largest first: balances above zero
// only, and of a cent or more (what shows as $0.00 owes nothing), rows that tie in the order of
// the table.
std::vector<const SummaryRow*> largestBalances(const std::vector<SummaryRow>& rows,
                                               std::size_t count);

// A header record and one record for every statement; its last two fields mark a date that
// does not read and PRIOR that the archive does not explain.
void writeSummaryCsv(const std::vector<SummaryRow>& rows, std::ostream& out);

}  // namespace quentaro
