// The receivables report as a PDF: the table of 10,000 statements (20,000 lines) with its
// charts, made in memory, against a statements' PDF document of as many pages; and the peak
// memory of the report of 2,500 to 40,000 statements, each made in a process of its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/text_table.h"
#include "bench_data.h"
#include "printers/pdf_document.h"
#include "printers/report_pdf.h"
#include "testing/column_line.h"

namespace {

using quentaro::moneyText;
using quentaro::ReceivablesReport;
using quentaro::ReportLine;
using quentaro::bench::median;
using quentaro::bench::seconds;
using quentaro::testing::ColumnLine;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7;

// The report of `statements` statements as the summary fills it: two lines a statement, the
// totals, the buckets and the ten largest balances.
ReceivablesReport makeReport(int statements) {
    ReceivablesReport report;
    report.companyName = "ACME SUPPLY CO.";
    report.companyStreet = "12 MAIN STREET";
    report.companyCity = "SPRINGFIELD, IL 62701";
    report.companyPhone = "(217) 555-0100";
    report.asOfDate = "03/31/1989";
    report.tableHeading = {ColumnLine()
                               .at(1, "FILE")
                               .at(15, "CUSTOMER")
                               .endingAt(54, "LINES")
                               .at(57, "LAST DATE")
                               .endingAt(79, "BALANCE")
                               .take(),
                           ColumnLine()
                               .endingAt(27, "PRIOR")
                               .endingAt(40, "0-30")
                               .endingAt(53, "31-60")
                               .endingAt(66, "61-90")
                               .endingAt(79, "OVER 90")
                               .take(),
                           std::string(79, '-')};
    const int ends[] = {27, 40, 53, 66, 79};
    std::array<double, 5> totals{};
    report.table.reserve(static_cast<std::size_t>(statements) * 2 + 3);
    for (int i = 0; i < statements; ++i) {
        const double balance = 50000.0 / (1 + i);
        std::array<double, 5> aging = {balance * 0.1, balance * 0.4, balance * 0.3, balance * 0.1,
                                       balance * 0.1};
        report.table.push_back({ColumnLine()
                                    .at(1, "S" + std::to_string(i + 1) + ".STA")
                                    .at(15, "CUSTOMER NUMBER " + std::to_string(i + 1))
                                    .endingAt(54, std::to_string(i % 37))
                                    .at(57, "03/20/89")
                                    .endingAt(79, moneyText(balance))
                                    .take(),
                                true});
        ColumnLine second;
        for (std::size_t c = 0; c < aging.size(); ++c) {
            second.endingAt(ends[c], moneyText(aging[c]));
            totals[c] += aging[c];
        }
        report.table.push_back({second.take(), false});
        if (i < quentaro::kReportMostBalances) {
            report.largest.push_back(
                {"CUSTOMER NUMBER " + std::to_string(i + 1), {balance, moneyText(balance)}});
        }
    }
    report.table.push_back({std::string(79, '-'), true});
    report.table.push_back(
        {ColumnLine().at(1, "TOTAL").at(15, std::to_string(statements) + " statements").take(),
         true});
    ColumnLine total;
    for (std::size_t c = 0; c < totals.size(); ++c) {
        total.endingAt(ends[c], moneyText(totals[c]));
        report.aging[c] = {totals[c], moneyText(totals[c])};
    }
    report.table.push_back({total.take(), false});
    return report;
}

struct Made {
    std::size_t bytes = 0;
    int pages = 0;
};

// The report made, its bytes counted; with `pages`, its pages too, from the page tree of the
// document (which its first piece holds).
Made writeReport(const ReceivablesReport& report, bool pages = false) {
    Made made;
    std::string first;
    quentaro::writeReportPdf(report, [&](std::string_view piece) {
        if (pages && made.bytes == 0) {
            first.assign(piece);
        }
        made.bytes += piece.size();
    });
    const std::size_t count = first.find("/Count ");
    made.pages = count == std::string::npos ? 0 : std::atoi(first.c_str() + count + 7);
    return made;
}

// A statement's page as the printer's page renderer gives it: 60 lines of text.
quentaro::PrintedPage statementPage() {
    quentaro::PrintedPage page;
    for (int line = 0; line < 60; ++line) {
        page.runs.push_back({line, 0, quentaro::kNormalPitch,
                             "03/14/89  A" + std::to_string(1000 + line) +
                                 "     WIDGETS, BOX OF 12        $239.88     $0.00   $1,474.44"});
    }
    return page;
}

std::size_t statementsDocument(int pages) {
    quentaro::PdfDocument document(quentaro::Paper::Letter);
    const quentaro::PrintedPage page = statementPage();
    for (int i = 0; i < pages; ++i) {
        document.addPage(page);
    }
    std::size_t bytes = 0;
    document.save({"Statements", "ACME SUPPLY CO."},
                  [&bytes](std::string_view piece) { bytes += piece.size(); });
    return bytes;
}

void timeReport(int statements) {
    const ReceivablesReport report = makeReport(statements);
    std::vector<double> reportTimes;
    std::vector<double> statementTimes;
    Made made;
    std::size_t statementBytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto start = Clock::now();
        made = writeReport(report, true);
        reportTimes.push_back(seconds(Clock::now() - start));
        start = Clock::now();
        statementBytes = statementsDocument(made.pages);
        statementTimes.push_back(seconds(Clock::now() - start));
    }
    const double reportTime = median(reportTimes);
    const double statementTime = median(statementTimes);
    std::printf(
        "report of %d statements (%zu table lines): %d pages, %.2f MB, %.1f ms (%.1f us a page); "
        "a statements' document of %d pages: %.2f MB, %.1f ms (%.2fx)\n",
        statements, report.table.size(), made.pages, double(made.bytes) / 1e6, reportTime * 1e3,
        reportTime / made.pages * 1e6, made.pages, double(statementBytes) / 1e6,
        statementTime * 1e3, reportTime / statementTime);
}

// The report of `statements` statements in a child process: its peak resident memory, and that
// of a child that only fills the report's description.
struct Peaks {
    double report = 0;       // MB
    double description = 0;  // MB
};

Peaks peakMemory(int statements) {
    double peaks[2] = {};
    for (int render = 0; render < 2; ++render) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            const ReceivablesReport report = makeReport(statements);
            if (render == 1) {
                writeReport(report);
            }
            ::_exit(0);
        }
        int status = 0;
        rusage usage{};
        ::wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "the report of %d statements failed\n", statements);
            std::exit(1);
        }
        peaks[render] = double(usage.ru_maxrss) / 1024;
    }
    return {peaks[1], peaks[0]};
}

}  // namespace

int main() {
    // The children first, while this process is still small: a child's resident memory counts
    // what it shares with its parent.
    const int sizes[] = {2500, 5000, 10000, 20000, 40000};
    std::vector<Peaks> peaks;
    for (int statements : sizes) {
        peaks.push_back(peakMemory(statements));
    }
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        const int pages = writeReport(makeReport(sizes[i]), true).pages;
        std::printf(
            "%6d statements, %5d pages: peak resident memory %6.1f MB, of it the description "
            "%5.1f MB (%.1f KB a page more)\n",
            sizes[i], pages, peaks[i].report, peaks[i].description,
            (peaks[i].report - peaks[i].description) * 1024 / pages);
    }
    timeReport(10000);
    return 0;
}
