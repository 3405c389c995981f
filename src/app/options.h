// The command line of quentaro: one parser for the screen, --init, batch printing and the
// month-end overview. Options come in any order, as --opt VALUE or --opt=VALUE; "--" ends
// them, so that a file name may begin with "-".
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "batch/summary.h"
#include "printers/printer_destination.h"

namespace quentaro {

// The exit status of a command line that is not understood.
inline constexpr int kUsageError = 2;

enum class Command {
    Screen,      // no command: the program on the terminal
    Init,        // --init
    Help,        // --help, -h
    Version,     // --version
    Print,       // --print [FILE...]
    Summary,     // --summary [FILE...]
    Export,      // --export [FILE...]
    CloseMonth,  // --close-month [FILE...]
    Import,      // --import FILE.CSV
    Mail,        // --mail [FILE...]
};

struct Options {
    Command command = Command::Screen;
    // --printer DEST; printerGiven: DEST was given (the default is not checked at start-up, so
    // that a folder that cannot be written can still be looked at).
    std::string printer = kDefaultPrinterFile;
    bool printerGiven = false;
    bool fit = false;  // --fit
    // --paper: "a4" or "letter"; empty: the PDF destination's own page size.
    std::string paper;
    // --dir FOLDER; empty: QUENTARO_DIR, else the current folder.
    std::string dir;
    // The statement files of --print, --summary and --export.
    std::vector<std::string> files;
    // --copies N for --print: the whole text a plain decimal number from 1 to kMaxCopies; a
    // fraction counts as at the copies prompt (2.5 prints two copies "of 2.5").
    float copies = 1;
    // --csv, --sort, --as-of, and the files again, for --summary (--as-of also for
    // --close-month, --print and --mail).
    SummaryOptions summary;
    // --one-pdf for --print: the whole run one PDF document.
    bool onePdf = false;
    // --unmailed for --print: only the statements that --mail would not pass over as sent.
    bool unmailed = false;
    // --archive FOLDER for --close-month; empty: archive/YYYY-MM in the working folder.
    std::string archive;
    // --dry-run for --import.
    bool dryRun = false;
    // --from, --subject, --outbox, --sendmail (sendmailGiven: named) and --again for --mail.
    std::string mailFrom;
    std::string mailSubject;
    std::string outbox;
    std::string sendmail;
    bool again = false;
};

// `args` are the words after the program's name. Returns the options, or nothing after one
// line on `errors` that says what is wrong and names the option. An option given with a
// command it does not apply to (--printer with --summary) is such a fault.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::ostream& errors);

// The text of --help.
const char* usageText();

}  // namespace quentaro
