#include "batch/summary_report.h"

#include <string>

#include "batch/aging.h"
#include "batch/batch_print.h"
#include "console/run_error.h"
#include "console/text.h"
#include "model/app.h"
#include "model/errors.h"
#include "storage/private_files.h"
#include "storage/safe_write.h"
#include "storage/setup_file.h"

namespace quentaro {

namespace {

namespace fs = std::filesystem;

// The printer of the App that reads the setup: the report prints nothing.
class NoPrinter final : public PrinterPort {
  public:
    void write(std::string_view /*bytes*/) override {}
};

}  // namespace

SummaryReport::SummaryReport(const fs::path& file, const fs::path& workDir, Paper paper)
    : file_(workDir / file), workDir_(workDir) {
    report_.paper = paper;
}

bool SummaryReport::readLetterhead(BatchRun& run, Clock& clock, std::ostream& errors) {
    BatchTerminal terminal;
    NoPrinter printer;
    App app(terminal, clock, printer, workDir_);
    BatchOperations operations;
    operations.loadSetup = loadSetupFile;
    if (!loadBatchSetup(app, run, operations, errors)) {
        return false;
    }
    // A name of blanks alone is no name: "Open balances" heads the page then.
    report_.companyName = trimmed(app.setup.companyName);
    report_.companyStreet = trimmed(app.setup.companyStreet);
    report_.companyCity = trimmed(app.setup.companyCity);
    report_.companyPhone = trimmed(app.setup.companyPhone);
    return true;
}

void SummaryReport::addStatement(const BatchStatement& file) {
    access_.add(accessLimitOf(file.path, file.status));
}

void SummaryReport::ReportTable::line(Part part, std::string_view pcText, bool keepWithNext) {
    switch (part) {
        case Part::Title:
            return;
        case Part::Heading:
            report_.tableHeading.emplace_back(pcText);
            return;
        case Part::Body:
            report_.table.push_back({std::string(pcText), keepWithNext});
            return;
    }
}

int SummaryReport::write(const std::vector<SummaryRow>& rows, const SummaryTotals& totals,
                         const Date& asOf, int status, std::ostream& errors) {
    report_.asOfDate = dateText(asOf);
    for (std::size_t c = 0; c < report_.aging.size(); ++c) {
        // A total that shows as $0.00 draws no bar and sets no scale.
        const double total = showsAsACent(totals.columns[c]) ? totals.columns[c] : 0;
        report_.aging[c] = {total, moneyText(totals.columns[c])};
    }
    for (const SummaryRow* row : largestBalances(rows, kReportMostBalances)) {
        report_.largest.push_back(
            {row->customer, {row->aging.closingBalance, moneyText(row->aging.closingBalance)}});
    }
    try {
        SafeFileWrite file(folderOf(file_));
        file.limitAccess(access_);
        writeReportPdf(report_, [&file](std::string_view piece) { file.write(piece); });
        file.commit(file_, SafeFileWrite::Placing::Replace);
    } catch (const RunError& failed) {
        // Also a folder that could not be synced: the report stands under its name, which a
        // power cut may yet take back.
        writeFileMessage(errors, {shownPath(file_, workDir_), Fault::of(failed)});
        return 1;
    }
    return status;
}

}  // namespace quentaro
