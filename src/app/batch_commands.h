// The commands without a screen (--print, --summary, --export, --close-month, --import, --mail),
// each ended through one place, and the printer the command line names.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>

#include "app/options.h"
#include "model/printer_port.h"

namespace quentaro {

// Whether the command draws no screen and is run by runBatchCommand.
bool isBatchCommand(Command command);

// Runs the command of `options` that draws no screen in the working folder, its table, listing
// or CSV on `out` and its messages on `errors`; the exit status. It ends through endedInOnePlace.
int runBatchCommand(const Options& options, const std::filesystem::path& workDir, std::ostream& out,
                    std::ostream& errors);

// Runs a command without a screen so that, whatever it throws, it ends here: a signal that ends
// the program with 128 + its number; anything else with its message on `errors` and status 1
// (out of memory as error 7, "quentaro: out of memory (error 7)"). What the command had put in
// place stays, what it had not yet stays as it was, its temporary files gone: its files are as
// a kill at that moment would leave them.
int endedInOnePlace(std::ostream& errors, const std::function<int()>& command);

// The printer of --printer (the default file when not given); none after a message on `errors`.
std::unique_ptr<PrinterPort> openPrinter(const Options& options,
                                         const std::filesystem::path& workDir,
                                         std::ostream& errors);

}  // namespace quentaro
