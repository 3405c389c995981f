// Month-end batch printing: quentaro --print FILE... [--copies N] [--printer DEST] [--one-pdf]
#pragma once

#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "console/terminal.h"
#include "model/app.h"
#include "model/printer_port.h"

namespace quentaro {

// The setup load and the print of a batch run; each failure is a RunError, a refusal a
// BatchRefusal.
struct BatchOperations {
    // Reads STATESET of app.workDir into app.setup.
    std::function<void(App&)> loadSetup;
    // Prints app.print.copies copies of app.statement as the print command does, without the
    // labels question.
    std::function<void(App&)> printCopies;
};

// The operations of the program itself.
BatchOperations programBatchOperations();

// The terminal of the batch commands that print: no screen and no keyboard. The key poll after
// each row finds no key, so only a signal that ends the program stops a run; a question that
// waits for a key cannot be answered and abandons the command.
class BatchTerminal : public Terminal {
  public:
    std::string readKey(const TextScreen&, int waitMs) override;
    void beep() override {}
    void pause(const TextScreen&, double) override {}
};

// Reads the setup of app.workDir for a batch run. False, after naming STATESET on `errors`
// through the run (with the hint of --init when it is missing), when it cannot be read.
bool loadBatchSetup(App& app, BatchRun& run, const BatchOperations& operations,
                    std::ostream& errors);

// The statement of `file` made app's statement as a load and the review screen leave it
// (running balances, the closing comment), then printed in `copies` copies through
// operations.printCopies. A printer fault is a BatchStop, as every later file would meet it.
// Returns the closing balance as the copies printed it.
double printBatchStatement(App& app, BatchStatement& file, float copies,
                           const BatchOperations& operations);

// Prints `copies` copies (quentaro --print [FILE...] --copies N, read by parseOptions) of each
// statement file named, or of each statement of the working folder, with the setup of that
// folder, as the print command does without the labels question; no screen is drawn and no key
// is read; the statement's date is the clock's today. A file that cannot be printed (missing,
// not a statement, without lines) is named on `errors` with the reason and skipped; the others
// print in their order. Of the folder, a statement without lines is passed over and counted
// in a note, no failure. A printer fault ends the run at once, as every later file would meet
// it too. Returns 0 when every file was printed, else 2. A PDF destination writes the name of
// each document it makes on `documents`, one a line, as soon as it is made; with oneDocument
// the whole run is one document (split past its page limit), and one that cannot be written at
// the end loses the run's work: status 1, as a folder of the documents that cannot be synced.
// With unmailedOnly (--unmailed) a statement that --mail without --again would pass over as
// already sent is not printed.
int runBatchPrint(const std::vector<std::string>& files, float copies, PrinterPort& printer,
                  Clock& clock, const std::filesystem::path& workDir, std::ostream& errors,
                  const BatchOperations& operations = programBatchOperations(),
                  std::ostream& documents = std::cout, bool oneDocument = false,
                  bool unmailedOnly = false);

}  // namespace quentaro
