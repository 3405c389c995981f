#include "app/batch_commands.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "batch/batch_print.h"
#include "batch/batch_run.h"
#include "batch/close_month.h"
#include "batch/import_lines.h"
#include "batch/mail_statements.h"
#include "batch/progress_line.h"
#include "batch/summary.h"
#include "console/run_error.h"
#include "console/terminal.h"
#include "console/terminal_signals.h"
#include "model/errors.h"
#include "printers/pdf_document.h"
#include "printers/printer_destination.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

// "input/output error (error 57)"
std::string numberText(const RunError& error) {
    return std::string(errorText(error.number, error.cause)) + " (error " +
           std::to_string(error.number) + ")";
}

// The width of the terminal that standard error is; 0 when it does not say.
int terminalColumns() {
    winsize size{};
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

// A month-end command on the system's clock, run with its output and error streams, which show
// how far it is on a progress line when they are the program's own and standard error is a
// terminal.
using ShownCommand = std::function<int(Clock& clock, std::ostream& out, std::ostream& errors)>;

int withProgress(std::ostream& out, std::ostream& errors, const ShownCommand& run) {
    SystemClock clock;
    const bool ownErrors = &errors == &std::cerr;
    const bool ownOut = &out == &std::cout;
    ProgressStreams streams(clock, out, errors, ownErrors && ::isatty(STDERR_FILENO) == 1,
                            ownOut && ::isatty(STDOUT_FILENO) == 1, terminalColumns);
    return run(clock, streams.out(), streams.errors());
}

// Month-end batch printing: no terminal is touched, no key is read. A signal ends the run
// after the row being printed, or at once while it waits for the printer; the printer
// command goes with it.
int printBatch(const Options& options, const fs::path& workDir, std::ostream& out,
               std::ostream& errors) {
    std::unique_ptr<PrinterPort> printer = openPrinter(options, workDir, errors);
    if (!printer) {
        return kBatchFailed;
    }
    const SignalHandlers signals;
    return withProgress(out, errors,
                        [&](Clock& clock, std::ostream& shownOut, std::ostream& shown) {
                            // The statements' date is the day of --as-of, where it is given.
                            AsOfClock asOf(clock, options.summary.asOf);
                            return runBatchPrint(options.files, options.copies, *printer, asOf,
                                                 workDir, shown, programBatchOperations(), shownOut,
                                                 options.onePdf, options.unmailed);
                        });
}

MailOptions mailOptionsOf(const Options& options) {
    MailOptions mail;
    mail.files = options.files;
    mail.from = options.mailFrom;
    mail.subject = options.mailSubject;
    mail.outbox = options.outbox;
    mail.sendmailGiven = !options.sendmail.empty();
    if (mail.sendmailGiven) {
        mail.sendmail = options.sendmail;
    }
    mail.again = options.again;
    mail.asOf = options.summary.asOf;
    if (!options.paper.empty()) {
        parsePaper(options.paper, mail.paper);
    }
    return mail;
}

CloseMonthOptions closeOptionsOf(const Options& options) {
    CloseMonthOptions close;
    close.files = options.files;
    close.asOf = options.summary.asOf;
    close.archive = options.archive;
    return close;
}

ImportOptions importOptionsOf(const Options& options) {
    ImportOptions import;
    import.csvFile = options.files.front();
    import.dryRun = options.dryRun;
    import.again = options.again;
    return import;
}

int runCommand(const Options& options, const fs::path& workDir, std::ostream& out,
               std::ostream& errors) {
    switch (options.command) {
        case Command::Print:
            return printBatch(options, workDir, out, errors);
        case Command::Summary:
            return withProgress(out, errors, [&](Clock& clock, std::ostream& o, std::ostream& e) {
                return runSummary(options.summary, clock, workDir, o, e);
            });
        case Command::Export:
            return runExport(options.files, workDir, out, errors);
        case Command::CloseMonth:
            return withProgress(out, errors, [&](Clock& clock, std::ostream& o, std::ostream& e) {
                return runCloseMonth(closeOptionsOf(options), clock, workDir, o, e);
            });
        case Command::Import:
            return withProgress(out, errors, [&](Clock& clock, std::ostream& o, std::ostream& e) {
                return runImport(importOptionsOf(options), clock, workDir, o, e);
            });
        case Command::Mail: {
            // Like batch printing, no terminal and no key; a signal ends the run, and the mail
            // command's process group with it.
            const SignalHandlers signals;
            return withProgress(out, errors, [&](Clock& clock, std::ostream& o, std::ostream& e) {
                return runMail(mailOptionsOf(options), clock, workDir, o, e);
            });
        }
        default:
            return kUsageError;
    }
}

}  // namespace

bool isBatchCommand(Command command) {
    switch (command) {
        case Command::Print:
        case Command::Summary:
        case Command::Export:
        case Command::CloseMonth:
        case Command::Import:
        case Command::Mail:
            return true;
        default:
            return false;
    }
}

int runBatchCommand(const Options& options, const fs::path& workDir, std::ostream& out,
                    std::ostream& errors) {
    return endedInOnePlace(errors, [&] { return runCommand(options, workDir, out, errors); });
}

int endedInOnePlace(std::ostream& errors, const std::function<int()>& command) {
    try {
        return command();
    } catch (const TerminalSignal& signal) {
        return 128 + signal.signal;
    } catch (const std::bad_alloc&) {
        writeRunMessage(errors, numberText(RunError(kErrorOutOfMemory)));
    } catch (const RunError& error) {
        writeRunMessage(errors, numberText(error));
    } catch (const std::exception& error) {
        writeRunMessage(errors, std::string("internal error: ") + error.what());
    } catch (...) {
        writeRunMessage(errors, "internal error");
    }
    errors.flush();
    return kRunFailed;
}

std::unique_ptr<PrinterPort> openPrinter(const Options& options, const fs::path& workDir,
                                         std::ostream& errors) {
    try {
        Paper paper = Paper::Letter;
        if (!options.paper.empty()) {
            parsePaper(options.paper, paper);  // the option parser let only a4 or letter by
        }
        return openPrinterDestination(options.printer, workDir, paper);
    } catch (const std::exception& error) {
        writeRunMessage(errors, "cannot use the printer " + options.printer + ": " + error.what());
        return nullptr;
    }
}

}  // namespace quentaro
