// The receivables report as a PDF document: a first page with the company, the as-of date and
// two charts (what is owed by age, and the largest balances), then the summary's table,
// running on from below the charts over as many pages as it needs.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "printers/pdf_document.h"

namespace quentaro {

// An amount and its money text as the summary shows it ("$1,234.50", or the overflow form
// "%12345678.9"). The value decides the bar; it may be negative, and not finite.
struct ReportAmount {
    double value = 0;
    std::string text;
};

struct ReportBalance {
    std::string customer;  // CP437; cut to the chart's width with "..."
    ReportAmount balance;
};

// A line of the table, CP437, as the summary writes it for an 80-column terminal. A line
// that keeps with the next is printed on the same page as the line after it (the two lines of
// a statement, the rule above the totals and the totals).
struct ReportLine {
    std::string text;
    bool keepWithNext = false;
};

// The buckets of the aging, in this order.
inline constexpr int kReportAgingBuckets = 5;
inline constexpr std::array<const char*, kReportAgingBuckets> kReportAgingLabels = {
    "PRIOR", "0-30", "31-60", "61-90", "OVER 90"};

// What the report shows; the caller fills it from the summary.
struct ReceivablesReport {
    // The letterhead's company lines, CP437. Without a name, "Open balances" alone heads the
    // first page (the street, city and phone are not shown).
    std::string companyName;
    std::string companyStreet;
    std::string companyCity;
    std::string companyPhone;
    // The day the debts are aged to, MM/DD/YYYY: "Open balances as of " and the date.
    std::string asOfDate;
    // The totals of the aging buckets, as the table's TOTAL row sums them.
    std::array<ReportAmount, kReportAgingBuckets> aging;
    // The largest balances owed, largest first, at most ten (more are not drawn).
    std::vector<ReportBalance> largest;
    // The table's column heading, repeated at the top of every page that holds the table.
    std::vector<std::string> tableHeading;
    // The rest of the table: the statements, the totals, the notes under them.
    std::vector<ReportLine> table;
    Paper paper = Paper::Letter;
};

inline constexpr int kReportMostBalances = 10;

// The report's pages: the table in Courier at 10 characters per inch, each line one text run,
// on the statements' page (8 by 11 inches at 95 %, centred on the sheet); a line wider than 80
// columns is drawn narrower so that it stays on the page. "Page N of M" at the foot of every
// page; the document is never split. The bytes of the document are handed to `out` in pieces.
// A failure of the PDF library to get memory is error 7, any other failure 57 (RunError).
void writeReportPdf(const ReceivablesReport& report,
                    const std::function<void(std::string_view)>& out);

}  // namespace quentaro
