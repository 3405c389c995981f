/*
 * Builds one summary row from each aged statement, sorts the rows and writes them as a fixed-width
 * table or as CSV. The table goes line by line to a TableSink, tagged as title, heading or body,
 * so one writer serves a terminal and a paged report alike. Each row takes two lines, the second
 * with the aging amounts and the marks that the notes at the bottom explain. Totals are added up
 * while the rows are written and returned for the caller's charts. The rows should be sorted
 * first, since the writers and the pick of the largest balances take them in the order given.
 */
#include "batch/summary_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "batch/csv.h"
#include "batch/text_table.h"
#include "console/cp437.h"
#include "console/text.h"
#include "model/numbers.h"
#include "storage/file_names.h"

namespace quentaro {

namespace {

constexpr const char* kTitle = "Open balances as of ";
constexpr const char* kTotal = "TOTAL";
constexpr const char* kUnreadDateMark = "*";
// Each note starts with the character of its mark, so a changed mark needs its notes changed too.
// Two notes share the asterisk, and both can appear under one table.
constexpr const char* kUnreadDateNote =
    "* A charge's date is not a real MM/DD/YY date; it is counted in 0-30.";
constexpr const char* kCarriedUnreadDateNote =
    "* An archived charge's date is not a real day; it counts from its month's end.";
constexpr const char* kUnexplainedMark = "?";
constexpr const char* kUnexplainedNote =
    "? A balance forward that archive/ does not explain; its age is not known.";

// Columns (from 1) of the first line of a row after the file's (batch/text_table.h): the
// customer's width, the line count (ending at its column), the last date, the closing balance
// (ending at its column).
constexpr int kCustomerWidth = 34;
constexpr int kLinesEnd = 54;
constexpr int kDateColumn = 57;
// A date fills columns 57 to 64, which leaves 65 to 79 for the balance.
constexpr int kDateWidth = 8;
constexpr int kBalanceEnd = 79;
// The second line: the five aging columns, each ending at its column, and the mark of a row
// with a date that does not read, right after the 0-30 amount, and that of PRIOR that the
// archive does not explain, right after the PRIOR amount.
constexpr int kAgingEnds[kAgingColumns] = {27, 40, 53, 66, 79};
constexpr int kMarkColumn = 41;
constexpr int kPriorMarkColumn = 28;

// In the order of the aging columns: one index picks the heading, the end column and the amount.
constexpr const char* kAgingHeadings[kAgingColumns] = {"PRIOR", "0-30", "31-60", "61-90",
                                                       "OVER 90"};
// Twelve headings for the twelve fields writeSummaryCsv puts in each record, in the same order; a
// field added there needs its heading here.
constexpr const char* kCsvHeadings[] = {"File",    "Customer", "Lines",       "Last date",
                                        "Balance", "Prior",    "0-30",        "31-60",
                                        "61-90",   "Over 90",  "Unread date", "Prior unexplained"};

std::string statementsText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " statement" : " statements");
}

// The marks of a row's aging line: none for the totals.
struct AgingMarks {
    bool unreadDate = false;
    bool priorUnexplained = false;
};

// Both kinds of unread date give the same mark on the row; only the notes tell them apart.
AgingMarks marksOf(const Aging& aging) {
    return {aging.unreadDate || aging.carriedUnreadDate, aging.priorUnexplained};
}

void writeAgingLine(const std::array<double, kAgingColumns>& columns, AgingMarks marks,
                    TableSink& sink) {
    TableLine line;
    const auto mark = [&](int c, int column, const char* text) {
        // The blanks between the amount's end and the mark: 41 - 40 - 1 = 0 after the 0-30 amount,
        // so the mark touches it. A mark column of 43 would give two.
        line.append(std::string(static_cast<std::size_t>(column - kAgingEnds[c] - 1), ' ') + text);
    };
    // Filled from left to right, each mark straight after its own amount, because it is appended
    // to what the line holds so far.
    for (int c = 0; c < kAgingColumns; ++c) {
        line.endingAt(kAgingEnds[c], moneyText(columns[c]));
        if (c == kPrior && marks.priorUnexplained) {
            mark(c, kPriorMarkColumn, kUnexplainedMark);
        }
        if (c == kDays0To30 && marks.unreadDate) {
            mark(c, kMarkColumn, kUnreadDateMark);
        }
    }
    line.writeTo(sink);
}

// The notes under the table, for the marks that some row has: a blank line and the notes,
// kept on one page.
void writeNotes(const Aging& marked, TableSink& sink) {
    std::vector<const char*> notes;
    if (marked.unreadDate) {
        notes.push_back(kUnreadDateNote);
    }
    if (marked.carriedUnreadDate) {
        notes.push_back(kCarriedUnreadDateNote);
    }
    if (marked.priorUnexplained) {
        notes.push_back(kUnexplainedNote);
    }
    if (notes.empty()) {
        return;
    }
    sink.line(TableSink::Part::Body, "", true);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // Each note but the last is tied to its successor: of two notes the first passes 1 < 2,
        // true, and the second 2 < 2, false.
        sink.line(TableSink::Part::Body, notes[i], i + 1 < notes.size());
    }
}

// A key that orders every value, also one that is not a number (after all others).
double balanceKey(double value) {
    return std::isnan(value) ? -std::numeric_limits<double>::infinity() : value;
}

}  // namespace

SummaryRow summaryRow(const std::string& file, Statement& statement, const Date& asOf,
                      std::vector<OpenItem> forward) {
    SummaryRow row;
    row.file = file;
    row.customer = statement.customerName;
    // The count is also the index of the last line, as lines start at 1. Clamping keeps that index
    // within the array when the stored count is out of range: -1 becomes 0, and no last date is
    // then read.
    row.lines = std::clamp(statement.lineCount, 0, kMaxLines);
    if (row.lines > 0) {
        row.lastDate = statement.lines[row.lines].lineDate;
    }
    row.aging = ageStatement(statement, asOf, std::move(forward));
    return row;
}

// Sorts twice: by file first, then stably by the chosen key, so that rows with equal keys stay in
// file order. Two balances of 50.00 in B.STA and A.STA come out with A.STA first. Names are
// compared in upper case, so "Acme" and "ACME" count as equal.
void sortSummaryRows(std::vector<SummaryRow>& rows, bool byCustomer) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SummaryRow& a, const SummaryRow& b) { return a.file < b.file; });
    if (byCustomer) {
        std::stable_sort(rows.begin(), rows.end(), [](const SummaryRow& a, const SummaryRow& b) {
            return upperCase(a.customer) < upperCase(b.customer);
        });
    } else {
        std::stable_sort(rows.begin(), rows.end(), [](const SummaryRow& a, const SummaryRow& b) {
            return balanceKey(a.aging.closingBalance) > balanceKey(b.aging.closingBalance);
        });
    }
}

SummaryTotals writeSummaryTable(const std::vector<SummaryRow>& rows, const Date& asOf,
                                TableSink& sink) {
    using Part = TableSink::Part;
    const std::string rule = tableRule();
    sink.line(Part::Title, kTitle + dateText(asOf), false);
    sink.line(Part::Title, "", false);
    TableLine heading;
    heading.at(kFileColumn, "FILE")
        .at(kCustomerColumn, "CUSTOMER")
        .endingAt(kLinesEnd, "LINES")
        .at(kDateColumn, "LAST DATE")
        .endingAt(kBalanceEnd, "BALANCE")
        .writeTo(sink, Part::Heading);
    TableLine agingHeading;
    for (int c = 0; c < kAgingColumns; ++c) {
        agingHeading.endingAt(kAgingEnds[c], kAgingHeadings[c]);
    }
    agingHeading.writeTo(sink, Part::Heading);
    sink.line(Part::Heading, rule, false);

    SummaryTotals totals;
    // Serves only to gather the flags of all rows for the notes; its amounts stay unused.
    Aging anyMarked;
    for (const SummaryRow& row : rows) {
        TableLine first;
        // Kept with the next line, so that a page break cannot part a row from its aging amounts.
        first.statement(row.file, row.customer, kCustomerWidth)
            .endingAt(kLinesEnd, std::to_string(row.lines))
            .at(kDateColumn, fitted(row.lastDate, kDateWidth, true))
            .endingAt(kBalanceEnd, moneyText(row.aging.closingBalance))
            .writeTo(sink, Part::Body, true);
        writeAgingLine(row.aging.columns, marksOf(row.aging), sink);
        ++totals.statements;
        totals.lines += row.lines;
        // Sums the amounts themselves, not their printed texts.
        totals.balance += row.aging.closingBalance;
        for (int c = 0; c < kAgingColumns; ++c) {
            totals.columns[c] += row.aging.columns[c];
        }
        anyMarked.unreadDate = anyMarked.unreadDate || row.aging.unreadDate;
        anyMarked.carriedUnreadDate = anyMarked.carriedUnreadDate || row.aging.carriedUnreadDate;
        anyMarked.priorUnexplained = anyMarked.priorUnexplained || row.aging.priorUnexplained;
    }

    // The rule is kept with the total and the total with its aging line, so the three stay on one
    // page.
    sink.line(Part::Body, rule, true);
    TableLine total;
    total.at(kFileColumn, kTotal)
        .at(kCustomerColumn, statementsText(totals.statements))
        .endingAt(kLinesEnd, std::to_string(totals.lines))
        .endingAt(kBalanceEnd, moneyText(totals.balance))
        .writeTo(sink, Part::Body, true);
    writeAgingLine(totals.columns, {}, sink);
    writeNotes(anyMarked, sink);
    return totals;
}

void writeNoteUnderTable(std::string_view note, TableSink& sink) {
    if (!note.empty()) {
        sink.line(TableSink::Part::Body, "", true);
        sink.line(TableSink::Part::Body, note, false);
    }
}

// The pointers lead into `rows`, so they hold only while that vector is neither changed, sorted
// again nor destroyed.
std::vector<const SummaryRow*> largestBalances(const std::vector<SummaryRow>& rows,
                                               std::size_t count) {
    std::vector<const SummaryRow*> owing;
    for (const SummaryRow& row : rows) {
        // A NaN balance fails the first test, so the comparison below needs no balanceKey. Credits
        // and amounts too small to show are left out as well.
        if (row.aging.closingBalance > 0 && showsAsACent(row.aging.closingBalance)) {
            owing.push_back(&row);
        }
    }
    // No more than there are: asked for 10 with 3 owing, it keeps 3. Without this the middle
    // iterator of the partial sort would lie past the end.
    const std::size_t kept = std::min(count, owing.size());
    std::partial_sort(owing.begin(), owing.begin() + static_cast<std::ptrdiff_t>(kept), owing.end(),
                      [](const SummaryRow* a, const SummaryRow* b) {
                          // Of equal balances the one the table shows first (the rows are
                          // one array, in the table's order).
                          return a->aging.closingBalance != b->aging.closingBalance
                                     ? a->aging.closingBalance > b->aging.closingBalance
                                     : a < b;
                      });
    // Past `kept` the order is unspecified, so the rest is dropped.
    owing.resize(kept);
    return owing;
}

void writeSummaryCsv(const std::vector<SummaryRow>& rows, std::ostream& out) {
    CsvWriter csv(out);
    for (const char* heading : kCsvHeadings) {
        csv.text(heading);
    }
    csv.endRecord();
    for (const SummaryRow& row : rows) {
        csv.pcText(row.file);
        csv.pcText(row.customer);
        csv.number(row.lines);
        csv.pcText(row.lastDate);
        csv.amount(row.aging.closingBalance);
        for (double amount : row.aging.columns) {
            csv.amount(amount);
        }
        // CSV gets no notes: the mark stands in a field of its own, empty when the row has none,
        // so each record keeps its twelve fields.
        csv.text(marksOf(row.aging).unreadDate ? kUnreadDateMark : "");
        csv.text(row.aging.priorUnexplained ? kUnexplainedMark : "");
        csv.endRecord();
    }
}

}  // namespace quentaro
