// The quentaro command: options, the real ports, and the terminal given back on the way out.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/batch_print.h"
#include "app/program.h"
#include "console/curses_terminal.h"
#include "console/terminal_signals.h"
#include "files/setup_file.h"
#include "model/app.h"
#include "print/pdf_printer.h"
#include "print/printer_destination.h"

namespace {

using namespace quentaro;
namespace fs = std::filesystem;

constexpr const char* kVersionLine = "QUENTARO 1.2";

constexpr const char* kUsage =
    "Usage: quentaro [--printer DEST [--fit]]\n"
    "       quentaro --print FILE... [--copies N] [--printer DEST [--fit]]\n"
    "       quentaro --init | --help | --version\n"
    "\n"
    "Prepares customer billing statements on an 80x25 terminal. It works in the\n"
    "current directory, which must hold the setup file STATESET.\n"
    "\n"
    "  --init          write the default STATESET into the current directory\n"
    "                  (an existing one is never overwritten)\n"
    "  --printer DEST  where printing goes: a file (appended), a character device\n"
    "                  such as /dev/usb/lp0, |command (the bytes piped to the\n"
    "                  command, e.g. '|lp -o raw'), or NAME.pdf (each print command\n"
    "                  a new PDF document NAME-0001.pdf, NAME-0002.pdf, ...);\n"
    "                  default: PRINTER.PRN here\n"
    "  --fit           scale PDF pages to 95 % for printers with wide margins\n"
    "  --print FILE... print saved statements one after another, as the print\n"
    "                  command does but without labels, and end; no screen is drawn.\n"
    "                  Exit status 0 when all were printed; else \"FILE: Error N\"\n"
    "                  on stderr and status 2, the files before it printed\n"
    "  --copies N      the copies of each file for --print (default 1)\n"
    "  --help          show this help\n"
    "  --version       show the version\n";

struct Options {
    bool init = false;
    bool help = false;
    bool version = false;
    bool fit = false;
    std::string printer = kDefaultPrinterFile;
    // --print: the words after it, for the batch run (which skips --printer and --fit).
    bool batch = false;
    std::vector<std::string> batchWords;
};

// False (after a message on stderr) when the command line is not understood.
bool parseOptions(int argc, char** argv, Options& options) {
    bool wordsEnded = false;  // "--" after --print: file names only
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (options.batch) {
            options.batchWords.emplace_back(arg);
        }
        if (wordsEnded) {
            continue;
        }
        if (arg == "--printer") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                std::fputs("quentaro: --printer needs a destination\n", stderr);
                return false;
            }
            options.printer = argv[++i];
            if (options.batch) {
                options.batchWords.emplace_back(options.printer);
            }
        } else if (arg.starts_with("--printer=") && arg.size() > 10) {
            options.printer = std::string(arg.substr(10));
        } else if (arg == "--fit") {
            options.fit = true;
        } else if (options.batch) {
            wordsEnded = arg == "--";  // the batch run reads the rest
        } else if (arg == "--print") {
            options.batch = true;
        } else if (arg == "--init") {
            options.init = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else {
            std::fprintf(stderr, "quentaro: unknown option '%s' (try quentaro --help)\n", argv[i]);
            return false;
        }
    }
    if (options.fit && !isPdfDestination(options.printer)) {
        std::fputs("quentaro: --fit applies to a .pdf printer destination\n", stderr);
        return false;
    }
    return true;
}

// The setup file in the folder under any letter case, as the program would find it.
bool setupFileExists(const fs::path& folder) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (name.size() == std::strlen(kSetupFileName) &&
            std::equal(name.begin(), name.end(), kSetupFileName, [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == b;
            })) {
            return true;
        }
    }
    return false;
}

int writeDefaultSetup(const fs::path& folder) {
    if (setupFileExists(folder)) {
        std::fprintf(stderr, "quentaro: %s already exists in %s; it was left as it is\n",
                     kSetupFileName, folder.c_str());
        return 1;
    }
    fs::path file = folder / kSetupFileName;
    // O_EXCL: never over a file that appeared meanwhile.
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "quentaro: cannot create %s: %s\n", file.c_str(),
                     std::strerror(errno));
        return 1;
    }
    std::string bytes = defaultSetupFileBytes();
    std::string_view rest = bytes;
    while (!rest.empty()) {
        ssize_t written = write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            std::fprintf(stderr, "quentaro: cannot write %s: %s\n", file.c_str(),
                         std::strerror(errno));
            close(fd);
            unlink(file.c_str());
            return 1;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        std::fprintf(stderr, "quentaro: cannot write %s: %s\n", file.c_str(), std::strerror(errno));
        unlink(file.c_str());
        return 1;
    }
    std::printf("quentaro: wrote the default %s in %s\n", kSetupFileName, folder.c_str());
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
    if (fatalErrorNumber(app.fatalMessage) == 53 && !setupFileExists(app.workDir)) {
        std::fprintf(stderr,
                     "quentaro: there is no %s in %s; create the default one with: "
                     "quentaro --init\n",
                     kSetupFileName, app.workDir.c_str());
    }
}

std::unique_ptr<PrinterPort> openPrinter(const Options& options, const fs::path& workDir) {
    try {
        return openPrinterDestination(options.printer, workDir, options.fit);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quentaro: cannot use the printer %s: %s\n", options.printer.c_str(),
                     error.what());
        return nullptr;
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
    SystemClock clock;
    try {
        SignalHandlers signals;
        return runBatchPrint(options.batchWords, *printer, clock, workDir, std::cerr);
    } catch (const TerminalSignal& signal) {
        return 128 + signal.signal;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quentaro: internal error: %s\n", error.what());
        return kBatchFailed;
    }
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
    Options options;
    if (!parseOptions(argc, argv, options)) {
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::puts(kVersionLine);
        return 0;
    }
    std::error_code error;
    fs::path workDir = fs::current_path(error);
    if (error) {
        std::fprintf(stderr, "quentaro: cannot find the current directory: %s\n",
                     error.message().c_str());
        return 1;
    }
    if (options.init) {
        if (options.batch) {
            std::fputs("quentaro: --init and --print do not go together\n", stderr);
            return 2;
        }
        return writeDefaultSetup(workDir);
    }
    if (options.batch) {
        return runBatch(options, workDir);
    }
    return runOnTerminal(options, workDir);
}
