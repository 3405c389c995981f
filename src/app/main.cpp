// The quentaro command: options, the real ports, and the terminal given back on the way out.
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "app/program.h"
#include "app/working_folder.h"
#include "batch/batch_print.h"
#include "batch/close_month.h"
#include "batch/import_lines.h"
#include "batch/mail_statements.h"
#include "batch/progress_line.h"
#include "batch/summary.h"
#include "console/curses_terminal.h"
#include "console/run_error.h"
#include "console/terminal_signals.h"
#include "console/text.h"
#include "model/app.h"
#include "model/errors.h"
#include "model/version.h"
#include "printers/pdf_document.h"
#include "printers/printer_destination.h"
#include "storage/safe_write.h"
#include "storage/setup_file.h"

namespace {

using namespace quentaro;
namespace fs = std::filesystem;

// --init: the default setup file, never over one that is there (that is no failure, so that
// `quentaro --init && quentaro` works on every day).
int writeDefaultSetup(const fs::path& folder) {
    if (setupFileExists(folder)) {
        std::fprintf(stderr, "quentaro: %s already exists in %s; it was left as it is\n",
                     kSetupFileName, folder.c_str());
        return 0;
    }
    const fs::path file = folder / kSetupFileName;
    // Through the safe write: the whole file or none, under its name only once it is synced.
    std::optional<SafeFileWrite> setup;
    try {
        setup.emplace(folder);
    } catch (const RunError&) {
        std::fprintf(stderr, "quentaro: cannot create %s: %s\n", file.c_str(),
                     std::strerror(errno));
        return 1;
    }
    bool placed = false;
    try {
        // The mode a new file of this name has always had: 0644 less the umask.
        const mode_t umask = ::umask(0);
        ::umask(umask);
        setup->setMode(0644 & ~umask);
        setup->write(defaultSetupFileBytes());
        // Never over a file that appeared meanwhile.
        placed = setup->commit(file, SafeFileWrite::Placing::KeepExisting);
    } catch (const RunError&) {
        // The error of the failed call, before the temporary file is removed.
        const int error = errno;
        setup.reset();
        std::fprintf(stderr, "quentaro: cannot write %s: %s\n", file.c_str(), std::strerror(error));
        return 1;
    }
    if (!placed) {
        std::fprintf(stderr, "quentaro: cannot create %s: %s\n", file.c_str(),
                     std::strerror(EEXIST));
        return 1;
    }
    std::printf("quentaro: wrote the default %s in %s\n", kSetupFileName, folder.c_str());
    return 0;
}

// --help and --version: the text on standard output; status 1 when it could not be written
// (a full disk, a closed pipe), so that a script does not take it for done.
int writeOutput(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "quentaro: cannot write to standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

// The error number of a fatal message "Error 53  at pgm-ctr: ...", or 0.
int fatalErrorNumber(std::string_view message) {
    if (!message.starts_with("Error")) {
        return 0;
    }
    std::size_t i = 5;
    while (i < message.size() && message[i] == ' ') {
        ++i;
    }
    int number = 0;
    while (i < message.size() && std::isdigit(static_cast<unsigned char>(message[i])) != 0) {
        number = number * 10 + (message[i] - '0');
        ++i;
    }
    return number;
}

// The fatal message stays on the screen the terminal gives back only until the next program
// draws: repeat it on stderr, with a hint when the setup file is missing.
void repeatFatalMessage(const App& app) {
    if (app.fatalMessage.empty()) {
        return;
    }
    std::fprintf(stderr, "%s\n", app.fatalMessage.c_str());
    if (fatalErrorNumber(app.fatalMessage) == kErrorFileNotFound && !setupFileExists(app.workDir)) {
        std::fprintf(stderr, "%s\n", missingSetupHint(app.workDir).c_str());
    }
}

std::unique_ptr<PrinterPort> openPrinter(const Options& options, const fs::path& workDir) {
    try {
        Paper paper = Paper::Letter;
        if (!options.paper.empty()) {
            parsePaper(options.paper, paper);  // the option parser let only a4 or letter by
        }
        return openPrinterDestination(options.printer, workDir, paper);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quentaro: cannot use the printer %s: %s\n", options.printer.c_str(),
                     error.what());
        return nullptr;
    }
}

// The width of the terminal that standard error is; 0 when it does not say.
int terminalColumns() {
    winsize size{};
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

// A month-end command run with its output and error streams, which show how far it is on a
// progress line when standard error is a terminal.
int withProgress(Clock& clock, const std::function<int(std::ostream&, std::ostream&)>& run) {
    ProgressStreams streams(clock, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1,
                            ::isatty(STDOUT_FILENO) == 1, terminalColumns);
    return run(streams.out(), streams.errors());
}

// A command without a screen that may wait on a printer or mail command: a signal ends the
// wait and the run, with the status 128 + the signal's number.
int underSignalHandlers(const std::function<int()>& run) {
    try {
        SignalHandlers signals;
        return run();
    } catch (const TerminalSignal& signal) {
        return 128 + signal.signal;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quentaro: internal error: %s\n", error.what());
        return kBatchFailed;
    }
}

// Month-end batch printing: no terminal is touched, no key is read. A signal ends the run
// after the row being printed, or at once while it waits for the printer; the printer
// command goes with it.
int runBatch(const Options& options, const fs::path& workDir) {
    std::unique_ptr<PrinterPort> printer = openPrinter(options, workDir);
    if (!printer) {
        return kBatchFailed;
    }
    SystemClock systemClock;
    // The statements' date is the day of --as-of, where it is given.
    AsOfClock clock(systemClock, options.summary.asOf);
    return withProgress(systemClock, [&](std::ostream& out, std::ostream& errors) {
        return underSignalHandlers([&] {
            return runBatchPrint(options.files, options.copies, *printer, clock, workDir, errors,
                                 programBatchOperations(), out, options.onePdf, options.unmailed);
        });
    });
}

// quentaro --mail: like batch printing, no terminal and no key; a signal ends the run, and the
// mail command's process group with it.
int runMailCommand(const Options& options, const fs::path& workDir) {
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
    SystemClock clock;
    return withProgress(clock, [&](std::ostream& out, std::ostream& errors) {
        return underSignalHandlers([&] { return runMail(mail, clock, workDir, out, errors); });
    });
}

int runOnTerminal(const Options& options, const fs::path& workDir) {
    std::unique_ptr<PrinterPort> printer = openPrinter(options, workDir);
    if (!printer) {
        return 1;
    }
    std::unique_ptr<CursesTerminal> terminal;
    try {
        terminal = std::make_unique<CursesTerminal>();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quentaro: %s\n", error.what());
        return 1;
    }
    SystemClock clock;
    App app(*terminal, clock, *printer, workDir);
    app.monochromeOnly = noColorWanted(std::getenv(kNoColorVariable));
    int status = 0;
    try {
        status = runProgram(app);
    } catch (const TerminalSignal& signal) {
        terminal->shutdown();
        return 128 + signal.signal;
    } catch (const std::exception& error) {
        terminal->shutdown();
        std::fprintf(stderr, "quentaro: internal error: %s\n", error.what());
        return 1;
    }
    terminal->shutdown();
    repeatFatalMessage(app);
    return status;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// ncurses keeps the tree of its parameter-string cache (tsearch nodes) to the end of the
// process; that is the library's, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:tsearch\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

int main(int argc, char** argv) {
    const std::optional<Options> parsed =
        parseOptions(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), std::cerr);
    if (!parsed) {
        return kUsageError;
    }
    const Options& options = *parsed;
    if (options.command == Command::Help) {
        return writeOutput(usageText());
    }
    if (options.command == Command::Version) {
        return writeOutput(std::string("QUENTARO ") + kVersionText + "\n");
    }
    const char* folderVariable = std::getenv(kFolderVariable);
    if (options.command == Command::Init &&
        !makeMissingWorkingFolder(options.dir, folderVariable, std::cerr)) {
        return 1;
    }
    const std::optional<fs::path> workDir =
        chooseWorkingFolder(options.dir, folderVariable, std::cerr);
    if (!workDir) {
        return 1;
    }
    // A destination that cannot be printed to is found before anything is printed.
    if (options.printerGiven && !checkPrinterDestination(options.printer, *workDir, std::cerr)) {
        return kUsageError;
    }
    switch (options.command) {
        case Command::Init:
            return writeDefaultSetup(*workDir);
        case Command::Print:
            return runBatch(options, *workDir);
        case Command::Summary: {
            SystemClock clock;
            return withProgress(clock, [&](std::ostream& out, std::ostream& errors) {
                return runSummary(options.summary, clock, *workDir, out, errors);
            });
        }
        case Command::Export:
            return runExport(options.files, *workDir, std::cout, std::cerr);
        case Command::CloseMonth: {
            SystemClock clock;
            CloseMonthOptions close;
            close.files = options.files;
            close.asOf = options.summary.asOf;
            close.archive = options.archive;
            return withProgress(clock, [&](std::ostream& out, std::ostream& errors) {
                return runCloseMonth(close, clock, *workDir, out, errors);
            });
        }
        case Command::Mail:
            return runMailCommand(options, *workDir);
        case Command::Import: {
            SystemClock clock;
            return withProgress(clock, [&](std::ostream& out, std::ostream& errors) {
                return runImport(ImportOptions{options.files.front(), options.dryRun}, *workDir,
                                 out, errors);
            });
        }
        default:
            return runOnTerminal(options, *workDir);
    }
}
