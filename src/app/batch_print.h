// Month-end batch printing: quentaro --print FILE... [--copies N] [--printer DEST]
#pragma once

#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "console/terminal.h"
#include "model/app.h"
#include "model/printer_port.h"

namespace quentaro {

inline constexpr int kBatchFailed = 2;

// A statement the print command would not print (it only beeps at the screen): why not.
struct BatchRefusal {
    std::string reason;
};

// The file and print operations a batch run uses; each failure is a RunError, a refusal a
// BatchRefusal.
struct BatchOperations {
    // Reads STATESET of app.workDir into app.setup.
    std::function<void(App&)> loadSetup;
    // Reads the statement file app.files.statementFileName into app.statement.
    std::function<void(App&)> loadStatement;
    // Prints app.print.copies copies of the statement as the print command does, without
    // the labels question.
    std::function<void(App&)> printCopies;
};

// The operations of the program itself.
BatchOperations programBatchOperations();

// Prints `copies` copies (quentaro --print FILE... --copies N, read by parseOptions) of each
// statement file of the working folder, with the setup of that folder, as the print command
// does without the labels question; no screen is drawn and no key is read. Returns 0 when
// every file was printed. At the first failure it writes "FILE: Error N" on `errors` (and how
// to create a missing STATESET) and returns 2; the files before it stay printed. A PDF
// destination writes the name of each document it makes on `documents`, one a line, as soon
// as it is made.
int runBatchPrint(const std::vector<std::string>& files, float copies, PrinterPort& printer,
                  Clock& clock, const std::filesystem::path& workDir, std::ostream& errors,
                  const BatchOperations& operations = programBatchOperations(),
                  std::ostream& documents = std::cout);

}  // namespace quentaro
