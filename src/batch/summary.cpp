/*
 * Carries out two commands over the statement files: a summary as a table, CSV or PDF report, and
 * an export of the statement lines as CSV. Both let a BatchRun choose the files and hand each
 * statement to a callback, and both take their final status from that run. The summary gathers its
 * rows first and writes afterwards, because they have to be sorted and totalled; the export writes
 * each statement as its turn comes.
 */
#include "batch/summary.h"

#include <optional>

#include "batch/archive_lookup.h"
#include "batch/batch_run.h"
#include "batch/csv.h"
#include "batch/summary_report.h"
#include "batch/summary_table.h"
#include "model/balance.h"

namespace quentaro {

namespace {

constexpr const char* kExportHeadings[] = {"File",        "Customer", "Item",   "Date",   "Invoice",
                                           "Description", "Charge",   "Credit", "Balance"};

void exportStatement(CsvWriter& csv, const std::string& file, Statement& statement) {
    // The running balances and the closing balance of the summary's one computation; the last
    // line's balance is the closing balance the summary and the mail show.
    const StatementCharges own = statementCharges(statement, Date{});
    csv.pcText(file);
    csv.pcText(statement.customerName);
    // Item, Date and Invoice stay empty here, as do Charge and Credit further down, so that this
    // record has the same nine fields as the headings.
    csv.empty();
    csv.empty();
    csv.empty();
    csv.text(kExportBalanceForward);
    csv.empty();
    csv.empty();
    csv.amount(statement.balanceForward);
    csv.endRecord();
    // Lines count from 1, so the last one in use is included; a statement without lines gives the
    // balance forward record alone.
    for (int i = 1; i <= linesInUse(statement); ++i) {
        const TransactionLine& line = statement.lines[i];
        csv.pcText(file);
        csv.pcText(statement.customerName);
        csv.number(i);
        csv.pcText(line.lineDate);
        csv.pcText(line.lineInvoice);
        csv.pcText(line.lineDescription);
        csv.amount(line.lineCharge);
        csv.amount(line.lineCredit);
        csv.amount(i == linesInUse(statement) ? own.closingBalance : line.lineBalance);
        csv.endRecord();
    }
}

}  // namespace

int runSummary(const SummaryOptions& options, Clock& clock, const std::filesystem::path& workDir,
               std::ostream& out, std::ostream& errors) {
    BatchRun run(workDir, errors);
    std::optional<SummaryReport> report;
    // The letterhead comes before the choice of files: when it cannot be read, the run ends before
    // a statement is opened.
    if (!options.pdf.empty()) {
        report.emplace(options.pdf, workDir, options.paper);
        if (!report->readLetterhead(run, clock, errors)) {
            return kBatchFailed;
        }
    }
    if (!run.choose(options.files)) {
        return kBatchFailed;
    }
    // Taken once for the whole run, so that rows, archive and title share one day even when
    // midnight passes meanwhile.
    const Date asOf = options.asOf ? *options.asOf : clock.today();
    ArchiveLookup archive(workDir, asOf);
    std::vector<SummaryRow> rows;
    run.forEach([&](BatchStatement& file) {
        rows.push_back(summaryRow(file.name, file.statement, asOf, archive.forwardOf(file)));
        if (report) {
            report->addStatement(file);
        }
    });
    // Sorted before anything is written: the table and the report's choice of largest balances
    // both rely on this order.
    sortSummaryRows(rows, options.sortByName);
    if (options.csv) {
        writeSummaryCsv(rows, out);
        return outputStatus(out, errors, run.status());
    }
    // One writer of the table, on the terminal or on the report's pages.
    StreamTableSink terminal(out);
    TableSink& table = report ? report->table() : terminal;
    const SummaryTotals totals = writeSummaryTable(rows, asOf, table);
    writeNoteUnderTable(passedOverLine(run.passedOver()), table);
    if (report) {
        return report->write(rows, totals, asOf, run.status(), errors);
    }
    return outputStatus(out, errors, run.status());
}

int runExport(const std::vector<std::string>& files, const std::filesystem::path& workDir,
              std::ostream& out, std::ostream& errors) {
    BatchRun run(workDir, errors);
    if (!run.choose(files)) {
        return kBatchFailed;
    }
    CsvWriter csv(out);
    for (const char* heading : kExportHeadings) {
        csv.text(heading);
    }
    csv.endRecord();
    run.forEach([&](BatchStatement& file) { exportStatement(csv, file.name, file.statement); });
    return outputStatus(out, errors, run.status());
}

}  // namespace quentaro
