#include "app/options.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/text.h"
#include "mail/mail_address.h"
#include "model/calendar.h"
#include "model/errors.h"
#include "model/limits.h"
#include "model/numbers.h"
#include "printers/pdf_printer.h"

namespace quentaro {

namespace {

enum Code : int {
    kHelpCode = 'h',
    kInitCode = 256,
    kVersionCode,
    kDirCode,
    kPrinterCode,
    kFitCode,
    kPaperCode,
    kPrintCode,
    kCopiesCode,
    kSummaryCode,
    kExportCode,
    kCsvCode,
    kPdfCode,
    kSortCode,
    kAsOfCode,
    kOnePdfCode,
    kCloseMonthCode,
    kArchiveCode,
    kImportCode,
    kDryRunCode,
    kMailCode,
    kFromCode,
    kSubjectCode,
    kOutboxCode,
    kSendmailCode,
    kAgainCode,
    kUnmailedCode,
};

// The commands, as bits of a set: which command an option goes with.
using Commands = unsigned;

constexpr Commands only(Command command) {
    return 1u << static_cast<unsigned>(command);
}

constexpr Commands kEveryCommand = ~0u;
// The commands that print: the program on the terminal and batch printing.
constexpr Commands kPrinting = only(Command::Screen) | only(Command::Print);
// The commands that make PDF documents of their own choosing (--mail: the attachments).
constexpr Commands kMakingPdf = kPrinting | only(Command::Mail);

// Each command: the option that starts it (none for the screen), how it is named in a
// message, and whether it takes files on the command line (without any, the statements of the
// working folder).
struct CommandInfo {
    Command command;
    int code;
    const char* shown;
    bool takesFiles;
};

constexpr std::array<CommandInfo, 8> kCommandInfo{{
    {Command::Screen, 0, "the screen", false},
    {Command::Init, kInitCode, "--init", false},
    {Command::Print, kPrintCode, "--print", true},
    {Command::Summary, kSummaryCode, "--summary", true},
    {Command::Export, kExportCode, "--export", true},
    {Command::CloseMonth, kCloseMonthCode, "--close-month", true},
    // One CSV file, checked on its own.
    {Command::Import, kImportCode, "--import", true},
    {Command::Mail, kMailCode, "--mail", true},
}};

// Each option; for one that takes a value, what the message for a missing value asks for;
// and the commands it applies to (given with any other, it is a usage error).
struct OptionInfo {
    const char* name;
    int code;
    const char* wanted;  // null: the option takes no value
    Commands appliesTo;
};

constexpr std::array<OptionInfo, 27> kOptionInfo{{
    {"help", kHelpCode, nullptr, kEveryCommand},
    {"version", kVersionCode, nullptr, kEveryCommand},
    {"init", kInitCode, nullptr, only(Command::Init)},
    {"dir", kDirCode, "a folder", kEveryCommand},
    {"printer", kPrinterCode, "a destination", kPrinting},
    {"fit", kFitCode, nullptr, kPrinting},
    // --summary takes it with --pdf only (checked once every word is read).
    {"paper", kPaperCode, "a4 or letter", kMakingPdf | only(Command::Summary)},
    {"print", kPrintCode, nullptr, only(Command::Print)},
    {"copies", kCopiesCode, "a number", only(Command::Print)},
    {"summary", kSummaryCode, nullptr, only(Command::Summary)},
    {"export", kExportCode, nullptr, only(Command::Export)},
    {"csv", kCsvCode, nullptr, only(Command::Summary)},
    {"pdf", kPdfCode, "a file FILE.pdf", only(Command::Summary)},
    {"sort", kSortCode, "name or balance", only(Command::Summary)},
    {"as-of", kAsOfCode, "a date MM/DD/YY",
     only(Command::Summary) | only(Command::CloseMonth) | only(Command::Print) |
         only(Command::Mail)},
    {"one-pdf", kOnePdfCode, nullptr, only(Command::Print)},
    {"unmailed", kUnmailedCode, nullptr, only(Command::Print)},
    {"close-month", kCloseMonthCode, nullptr, only(Command::CloseMonth)},
    {"archive", kArchiveCode, "a folder", only(Command::CloseMonth)},
    {"import", kImportCode, nullptr, only(Command::Import)},
    {"dry-run", kDryRunCode, nullptr, only(Command::Import)},
    {"mail", kMailCode, nullptr, only(Command::Mail)},
    {"from", kFromCode, "an e-mail address", only(Command::Mail)},
    {"subject", kSubjectCode, "a text", only(Command::Mail)},
    {"outbox", kOutboxCode, "a folder", only(Command::Mail)},
    {"sendmail", kSendmailCode, "a command", only(Command::Mail)},
    {"again", kAgainCode, nullptr, only(Command::Mail) | only(Command::Import)},
}};

const CommandInfo& commandInfo(Command command) {
    return *std::find_if(kCommandInfo.begin(), kCommandInfo.end(),
                         [command](const CommandInfo& info) { return info.command == command; });
}

// The commands of a set as a message names them: "--print", "the screen and --print".
std::string commandNames(Commands commands) {
    std::vector<std::string> names;
    for (const CommandInfo& info : kCommandInfo) {
        if ((commands & only(info.command)) != 0) {
            names.emplace_back(info.shown);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

const OptionInfo* findOption(int code) {
    const auto it = std::find_if(kOptionInfo.begin(), kOptionInfo.end(),
                                 [code](const OptionInfo& info) { return info.code == code; });
    return it == kOptionInfo.end() ? nullptr : &*it;
}

std::string optionName(int code) {
    return std::string("--") + findOption(code)->name;
}

// Digits with an optional fraction, nothing else: "2", "2.5", ".5". No sign, no blank, no
// exponent, no trailing letters.
bool isPlainDecimal(std::string_view text) {
    std::size_t digits = 0;
    bool point = false;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits > 0;
}

Command commandOf(int code) {
    return std::find_if(kCommandInfo.begin(), kCommandInfo.end(),
                        [code](const CommandInfo& info) { return info.code == code; })
        ->command;
}

class Parser {
  public:
    explicit Parser(std::ostream& errors) : errors_(errors) {}

    std::optional<Options> parse(const std::vector<std::string>& args) {
        readWords(args);
        if (!fault_.empty() || !unknown_.empty()) {
            if (!unknown_.empty()) {
                fault_ = firstCommand_ == kPrintCode
                             ? "unknown option for --print: " + unknown_
                             : "unknown option '" + unknown_ + "' (try quentaro --help)";
            }
            writeRunMessage(errors_, fault_);
            return std::nullopt;
        }
        if (help_ || version_) {
            Options shown;
            shown.command = help_ ? Command::Help : Command::Version;
            return shown;
        }
        std::string why = check();
        if (!why.empty()) {
            errors_ << "quentaro: " << why << "\n";
            return std::nullopt;
        }
        if (options_.command == Command::Summary) {
            options_.summary.files = options_.files;
            if (!options_.paper.empty()) {
                parsePaper(options_.paper, options_.summary.paper);
            }
        }
        return options_;
    }

  private:
    void readWords(const std::vector<std::string>& args) {
        std::vector<std::string> words{"quentaro"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        std::vector<option> longOptions;
        longOptions.reserve(kOptionInfo.size() + 1);
        for (const OptionInfo& info : kOptionInfo) {
            longOptions.push_back(option{info.name,
                                         info.wanted != nullptr ? required_argument : no_argument,
                                         nullptr, info.code});
        }
        longOptions.push_back(option{nullptr, 0, nullptr, 0});

        const int argc = static_cast<int>(words.size());
        // "-": every word in its order (statement files come back as code 1), whatever
        // POSIXLY_CORRECT says; ":": a missing value comes back as ':'. Messages are ours.
        optind = 0;
        opterr = 0;
        int code = 0;
        while ((code = getopt_long(argc, argv.data(), "-:h", longOptions.data(), nullptr)) != -1) {
            if (code == 1) {
                options_.files.emplace_back(optarg);
            } else if (code == ':') {
                setFault(optionName(optopt) + " needs " + findOption(optopt)->wanted);
            } else if (code == '?') {
                unknownOption(argv[static_cast<std::size_t>(optind - 1)]);
            } else {
                take(code, optarg != nullptr ? std::string(optarg) : std::string());
            }
        }
        for (int i = optind; i < argc; ++i) {
            options_.files.emplace_back(argv[static_cast<std::size_t>(i)]);
        }
    }

    // getopt_long's '?': an unknown or ambiguous option, or a value after one that takes none.
    void unknownOption(std::string_view word) {
        if (findOption(optopt) != nullptr) {
            setFault(optionName(optopt) + " takes no value");
            return;
        }
        if (optopt != 0) {
            setUnknown(std::string("-") + static_cast<char>(optopt));
            return;
        }
        const std::string_view name = word.substr(2, word.find('=') - 2);
        if (!word.starts_with("--") || name.empty()) {
            setUnknown(std::string(word));
            return;
        }
        std::string matches;
        for (const OptionInfo& info : kOptionInfo) {
            if (std::string_view(info.name).starts_with(name)) {
                matches += (matches.empty() ? "--" : ", --") + std::string(info.name);
            }
        }
        if (matches.find(',') != std::string::npos) {
            setFault("ambiguous option '" + std::string(word) + "': " + matches +
                     " (try quentaro --help)");
        } else {
            setUnknown(std::string(word));
        }
    }

    void take(int code, const std::string& value) {
        if (std::find(given_.begin(), given_.end(), code) == given_.end()) {
            given_.push_back(code);
        }
        if (takeWithoutValue(code)) {
            return;
        }
        if (value.empty()) {
            setFault(optionName(code) + " needs " + findOption(code)->wanted);
            return;
        }
        takeValue(code, value);
    }

    // An option that takes no value; false for the others.
    bool takeWithoutValue(int code) {
        switch (code) {
            case kHelpCode:
                help_ = true;
                return true;
            case kVersionCode:
                version_ = true;
                return true;
            case kInitCode:
            case kPrintCode:
            case kSummaryCode:
            case kExportCode:
            case kCloseMonthCode:
            case kImportCode:
            case kMailCode:
                takeCommand(code);
                return true;
            case kAgainCode:
                options_.again = true;
                return true;
            case kFitCode:
                options_.fit = true;
                return true;
            case kOnePdfCode:
                options_.onePdf = true;
                return true;
            case kUnmailedCode:
                options_.unmailed = true;
                return true;
            case kDryRunCode:
                options_.dryRun = true;
                return true;
            case kCsvCode:
                options_.summary.csv = true;
                return true;
            default:
                return false;
        }
    }

    void takeValue(int code, const std::string& value) {
        switch (code) {
            case kDirCode:
                options_.dir = value;
                return;
            case kPrinterCode:
                options_.printer = value;
                options_.printerGiven = true;
                return;
            case kPaperCode:
                takePaper(value);
                return;
            case kPdfCode:
                // The report is a PDF document: its name says so, in any letter case.
                if (!endsWithIgnoringCase(value, ".pdf")) {
                    setFault("--pdf needs a file name ending in .pdf, not '" + value + "'");
                }
                options_.summary.pdf = value;
                return;
            case kCopiesCode:
                takeCopies(value);
                return;
            case kSortCode:
                if (value != "name" && value != "balance") {
                    setFault("--sort takes name or balance, not '" + value + "'");
                }
                options_.summary.sortByName = value == "name";
                return;
            case kAsOfCode:
                // MM/DD/YY exactly, as dates are typed on the screen and read from the lines.
                options_.summary.asOf = readLineDate(value);
                if (!options_.summary.asOf) {
                    setFault("--as-of needs a real date MM/DD/YY, not '" + value + "'");
                }
                return;
            case kArchiveCode:
                options_.archive = value;
                return;
            default:
                takeMailValue(code, value);
                return;
        }
    }

    // --paper in any letter case, kept in lower case.
    void takePaper(const std::string& value) {
        if (equalIgnoringCase(value, "a4") || equalIgnoringCase(value, "letter")) {
            options_.paper = equalIgnoringCase(value, "a4") ? "a4" : "letter";
        } else {
            setFault("--paper takes a4 or letter, not '" + value + "'");
            options_.paper = value;
        }
    }

    // The options of --mail that take a value.
    void takeMailValue(int code, const std::string& value) {
        switch (code) {
            case kFromCode: {
                const SenderAddress sender = readSenderAddress(value);
                if (!sender.fault.empty()) {
                    setFault("--from: " + sender.fault);
                }
                options_.mailFrom = value;
                return;
            }
            case kSubjectCode:
                if (std::any_of(value.begin(), value.end(), [](char c) {
                        return static_cast<unsigned char>(c) < 32 || c == 127;
                    })) {
                    setFault("--subject may not hold a line break or another control code");
                } else if (!utf8Decode(value)) {
                    setFault("--subject is not UTF-8 text");
                }
                options_.mailSubject = value;
                return;
            case kOutboxCode:
                options_.outbox = value;
                return;
            case kSendmailCode:
                options_.sendmail = value;
                return;
            default:
                return;
        }
    }

    void takeCommand(int code) {
        if (firstCommand_ == 0) {
            firstCommand_ = code;
            options_.command = commandOf(code);
        } else if (code != firstCommand_ && conflict_.empty()) {
            conflict_ =
                optionName(firstCommand_) + " and " + optionName(code) + " do not go together";
        }
    }

    // A count of copies: the whole text a plain decimal number, from 1 to kMaxCopies.
    void takeCopies(const std::string& value) {
        const double count = isPlainDecimal(value) ? parseNumber(value) : 0;
        if (count < 1) {
            setFault("--copies needs a number of at least 1, not \"" + value + "\"");
        } else if (count > kMaxCopies) {
            setFault("--copies allows at most " + std::to_string(kMaxCopies) + " copies, not \"" +
                     value + "\"");
        } else {
            options_.copies = toSingle(count);
        }
    }

    // What does not go together once every word is read; empty when all is well.
    std::string check() const {
        const CommandInfo& command = commandInfo(options_.command);
        if (!conflict_.empty()) {
            return conflict_;
        }
        if (!command.takesFiles && !options_.files.empty()) {
            return "unexpected argument '" + options_.files.front() +
                   "'; statement files go after --print";
        }
        for (int code : given_) {
            const OptionInfo& option = *findOption(code);
            if ((option.appliesTo & only(command.command)) == 0) {
                return optionName(code) + " applies to " + commandNames(option.appliesTo);
            }
        }
        if (command.command == Command::Import && options_.files.size() != 1) {
            return options_.files.empty() ? "--import needs a CSV file"
                                          : "--import takes one CSV file, not " +
                                                std::to_string(options_.files.size());
        }
        if (options_.onePdf && !isPdfDestination(options_.printer)) {
            return "--one-pdf needs a .pdf printer destination";
        }
        if (options_.onePdf && options_.printer.find("{customer}") != std::string::npos) {
            return "--one-pdf makes one document of many customers; its name cannot hold "
                   "{customer}";
        }
        if (options_.fit && !isPdfDestination(options_.printer)) {
            return "--fit applies to a .pdf printer destination";
        }
        if (std::string mail = checkMail(); !mail.empty()) {
            return mail;
        }
        return checkReport(command.command);
    }

    // What does not go together among the options of --mail; empty when all is well.
    std::string checkMail() const {
        if (options_.again && options_.files.empty()) {
            return "--again sends again only the statement files named after --mail";
        }
        if (options_.command == Command::Mail && options_.mailFrom.empty()) {
            return "--mail needs --from ADDRESS, the sender of the messages";
        }
        if (!options_.outbox.empty() && !options_.sendmail.empty()) {
            return "--outbox writes the messages instead of sending them: it does not go "
                   "with --sendmail";
        }
        return "";
    }

    // --pdf and --paper of --summary, and --paper of the commands that print; empty when all is
    // well.
    std::string checkReport(Command command) const {
        if (command == Command::Summary) {
            if (!options_.summary.pdf.empty() && options_.summary.csv) {
                return "--pdf writes the report as a PDF document: it does not go with --csv";
            }
            if (!options_.paper.empty() && options_.summary.pdf.empty()) {
                return "--paper applies to --summary with --pdf";
            }
            return "";
        }
        if (!options_.paper.empty() && command != Command::Mail &&
            !isPdfDestination(options_.printer)) {
            return "--paper applies to a .pdf printer destination";
        }
        return "";
    }

    void setFault(const std::string& why) {
        if (fault_.empty() && unknown_.empty()) {
            fault_ = why;
        }
    }

    void setUnknown(const std::string& word) {
        if (fault_.empty() && unknown_.empty()) {
            unknown_ = word;
        }
    }

    std::ostream& errors_;
    Options options_;
    bool help_ = false;
    bool version_ = false;
    // The options given, each once, in the order they first came.
    std::vector<int> given_;
    int firstCommand_ = 0;
    std::string conflict_;
    // The first fault: its reason, or the unknown option (its message names the command).
    std::string fault_;
    std::string unknown_;
};

}  // namespace

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::ostream& errors) {
    return Parser(errors).parse(args);
}

namespace {

// The text of --help, every option with a line or two of its own.
constexpr const char* kUsageText =
    "Usage: quentaro [--dir FOLDER] [--printer DEST [--fit] [--paper SIZE]]\n"
    "       quentaro --print [FILE...] [--copies N] [--one-pdf] [--unmailed]\n"
    "                [--as-of DATE] [--printer DEST ...]\n"
    "       quentaro --summary [FILE...] [--csv | --pdf FILE.pdf [--paper SIZE]]\n"
    "                [--sort name|balance] [--as-of DATE]\n"
    "       quentaro --export [FILE...]\n"
    "       quentaro --close-month [FILE...] [--archive FOLDER] [--as-of DATE]\n"
    "       quentaro --import FILE.CSV [--dry-run] [--again]\n"
    "       quentaro --mail [FILE...] --from ADDRESS [--subject TEXT] [--as-of DATE]\n"
    "                [--again] [--sendmail COMMAND | --outbox FOLDER] [--paper SIZE]\n"
    "       quentaro --init [--dir FOLDER] | --help | --version\n"
    "\n"
    "Prepares customer billing statements on an 80x25 terminal. It works in one\n"
    "folder, which must hold the setup file STATESET: --dir FOLDER, else the folder\n"
    "named by the environment variable QUENTARO_DIR, else the current directory.\n"
    "Options come in any order, as --opt VALUE or --opt=VALUE; -- ends them.\n"
    "An option given with a command it does not apply to is a usage error.\n"
    "With NO_COLOR set (not empty) the screen shows the monochrome colour scheme.\n"
    "\n"
    "  --dir FOLDER    the working folder\n"
    "  --init          write the default STATESET into the working folder, made\n"
    "                  when missing (an existing STATESET is left as it is)\n"
    "  --printer DEST  where printing goes: a file (appended), a character device\n"
    "                  such as /dev/usb/lp0, |command (the bytes piped to the\n"
    "                  command, e.g. '|lp -o raw'), or NAME.pdf (each print command\n"
    "                  a new PDF document NAME-0001.pdf, NAME-0002.pdf, ...;\n"
    "                  '{customer}-{date}.pdf' names each after the statement);\n"
    "                  default: PRINTER.PRN in the working folder\n"
    "  --fit           accepted as before: PDF pages always keep a margin now\n"
    "  --paper SIZE    the page size of PDF documents: letter (default) or a4\n"
    "  --print [FILE...]\n"
    "                  print saved statements one after another, as the print\n"
    "                  command does but without labels, and end; no screen is drawn.\n"
    "                  Without FILE every statement of the working folder with lines.\n"
    "                  A file that cannot be printed is named on stderr and skipped\n"
    "                  (status 2); a printer fault ends the run. The PDF documents\n"
    "                  made are listed on stdout\n"
    "  --copies N      the copies of each file for --print, 1 to 16777216 (default 1)\n"
    "  --one-pdf       --print to a .pdf destination makes one document of the run\n"
    "  --unmailed      --print only what --mail would not pass over as sent: paper\n"
    "                  only (an empty Email in EMAIL.CSV), no row, not sent, changed\n"
    "  --summary [FILE...]\n"
    "                  a table of the statements (without FILE: every statement file\n"
    "                  of the working folder): customer, lines, last date, closing\n"
    "                  balance and its age in days; nothing is written\n"
    "  --csv           the summary as CSV\n"
    "  --pdf FILE.pdf  the summary as the receivables report, a PDF document with\n"
    "                  charts of what is owed by age and of the largest balances, in\n"
    "                  FILE.pdf (replaced when it exists); the table is not shown\n"
    "  --sort KEY      sort the summary by name, or by balance (the default)\n"
    "  --as-of DATE    the day the month-end is run for, MM/DD/YY (default: today):\n"
    "                  the balances are aged to it; the statement date of --print and\n"
    "                  --mail; for --close-month the month of the archive folder\n"
    "                  (without it: the month of most of the lines' dates)\n"
    "  --export [FILE...]\n"
    "                  every statement line of the files as CSV (without FILE: every\n"
    "                  statement file of the working folder)\n"
    "  --close-month [FILE...]\n"
    "                  start every statement with lines afresh for next month: the\n"
    "                  file copied into the archive folder, then the balance carried\n"
    "                  forward and the lines cleared (without FILE: the whole folder)\n"
    "  --archive FOLDER where --close-month keeps the files (default archive/YYYY-MM)\n"
    "  --import FILE.CSV\n"
    "                  add the rows of a CSV (File, Date, Invoice, Description,\n"
    "                  Charge, Credit) as lines of the statements they name; a row\n"
    "                  that IMPORT.LOG shows imported already is not added again\n"
    "  --dry-run       --import only shows what it would add\n"
    "  --mail [FILE...]\n"
    "                  e-mail each statement (without FILE: every statement of the\n"
    "                  working folder with lines) as a PDF to the address its row of\n"
    "                  EMAIL.CSV (columns File, Email, Cc) gives, through\n"
    "                  /usr/sbin/sendmail -t -oi; each one sent is logged in MAIL.LOG\n"
    "                  and not sent again with the same bytes to the same address;\n"
    "                  a row with an empty Email is paper only\n"
    "  --from ADDRESS  the sender of --mail: an address or 'Name <address>' (the\n"
    "                  name defaults to the company name of the letterhead)\n"
    "  --subject TEXT  the subject (default: Statement MM-DD-YYYY from COMPANY)\n"
    "  --sendmail COMMAND\n"
    "                  the command that takes each message (the sendmail interface)\n"
    "  --outbox FOLDER write each message as a .eml file there instead of sending it\n"
    "  --again         send also what MAIL.LOG says was sent (of the FILEs named);\n"
    "                  with --import, add also the rows IMPORT.LOG says were imported\n"
    "  --help, -h      show this help\n"
    "  --version       show the version\n"
    "\n"
    "Exit status: 0 done; 1 the program could not start or ended with its fatal\n"
    "message, or a batch command was stopped by a failure that leaves its work not\n"
    "known to be on the disk (a failed sync) or by one it did not expect; 2 a usage\n"
    "error, or a batch command that skipped a file, refused a row or was stopped.\n"
    "See man quentaro.\n";

}  // namespace

const char* usageText() {
    return kUsageText;
}

}  // namespace quentaro
