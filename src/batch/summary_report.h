// quentaro --summary --pdf FILE.pdf: the summary as the receivables report, a PDF document
// (printers/report_pdf.h) with the letterhead's company lines, the charts and the summary's own
// table, written through the safe write and no more open than the statements it sums.
#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

#include "batch/batch_run.h"
#include "batch/summary_table.h"
#include "batch/text_table.h"
#include "model/access_limit.h"
#include "printers/report_pdf.h"

namespace quentaro {

class SummaryReport {
  public:
    // The report is to be written to `file` (the working folder's when relative), on `paper`.
    SummaryReport(const std::filesystem::path& file, const std::filesystem::path& workDir,
                  Paper paper);

    // The company lines from the letterhead of STATESET, read as --print reads it. They head the
    // report whatever the letterhead flag says: the flag is about the statements the customers
    // get, the report is the business's own. False, after naming STATESET through the run (with
    // the hint of --init when it is missing), when it cannot be read.
    bool readLetterhead(BatchRun& run, Clock& clock, std::ostream& errors);

    // A statement whose figures the report shows: the report gets no permission it lacks.
    void addStatement(const BatchStatement& file);

    // Where the summary's table writer puts its lines: the column heading, repeated on every
    // page, and the rest; the title is the report's own first page.
    TableSink& table() { return table_; }

    // The charts from the rows and the totals the table showed, then the document written over
    // any file of its name. Returns `status`, or 1 after naming the file on `errors` when it
    // could not be written.
    int write(const std::vector<SummaryRow>& rows, const SummaryTotals& totals, const Date& asOf,
              int status, std::ostream& errors);

  private:
    class ReportTable final : public TableSink {
      public:
        explicit ReportTable(ReceivablesReport& report) : report_(report) {}
        void line(Part part, std::string_view pcText, bool keepWithNext) override;

      private:
        ReceivablesReport& report_;
    };

    std::filesystem::path file_;
    std::filesystem::path workDir_;
    ReceivablesReport report_;
    ReportTable table_{report_};
    AccessLimit access_;
};

}  // namespace quentaro
