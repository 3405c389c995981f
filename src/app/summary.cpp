#include "app/summary.h"

#include "app/csv.h"
#include "app/summary_files.h"
#include "app/summary_table.h"
#include "model/balance.h"

namespace quentaro {

namespace {

constexpr const char* kExportHeadings[] = {"File",        "Customer", "Item",   "Date",   "Invoice",
                                           "Description", "Charge",   "Credit", "Balance"};
// The description of the balance forward's own record, as the review screen names it.
constexpr const char* kBalanceForward = "Balance Forward";

// The exit statuses: a file was skipped; the output could not be written.
constexpr int kSkipped = 2;
constexpr int kOutputFailed = 1;

int finish(std::ostream& out, std::ostream& errors, bool allRead) {
    out.flush();
    if (!out) {
        errors << "quentaro: the output could not be written\n";
        return kOutputFailed;
    }
    return allRead ? 0 : kSkipped;
}

void exportStatement(CsvWriter& csv, const std::string& file, Statement& statement) {
    computeRunningBalances(statement);
    csv.pcText(file);
    csv.pcText(statement.customerName);
    csv.empty();
    csv.empty();
    csv.empty();
    csv.text(kBalanceForward);
    csv.empty();
    csv.empty();
    csv.amount(statement.balanceForward);
    csv.endRecord();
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
        csv.amount(line.lineBalance);
        csv.endRecord();
    }
}

}  // namespace

int runSummary(const SummaryOptions& options, Clock& clock, const std::filesystem::path& workDir,
               std::ostream& out, std::ostream& errors) {
    const std::optional<StatementFiles> files = statementFiles(options.files, workDir, errors);
    if (!files) {
        return kSkipped;
    }
    const Date asOf = options.asOf ? *options.asOf : clock.today();
    std::vector<SummaryRow> rows;
    const bool allRead = forEachStatement(*files, workDir, errors,
                                          [&](const std::string& file, Statement& statement) {
                                              rows.push_back(summaryRow(file, statement, asOf));
                                          });
    sortSummaryRows(rows, options.sortByName);
    if (options.csv) {
        writeSummaryCsv(rows, out);
    } else {
        writeSummaryTable(rows, asOf, out);
    }
    return finish(out, errors, allRead);
}

int runExport(const std::vector<std::string>& files, const std::filesystem::path& workDir,
              std::ostream& out, std::ostream& errors) {
    const std::optional<StatementFiles> names = statementFiles(files, workDir, errors);
    if (!names) {
        return kSkipped;
    }
    CsvWriter csv(out);
    for (const char* heading : kExportHeadings) {
        csv.text(heading);
    }
    csv.endRecord();
    const bool allRead = forEachStatement(*names, workDir, errors,
                                          [&](const std::string& file, Statement& statement) {
                                              exportStatement(csv, file, statement);
                                          });
    return finish(out, errors, allRead);
}

}  // namespace quentaro
