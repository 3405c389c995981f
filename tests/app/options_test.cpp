// The command line: every option in any order, their values checked whole, and the one-line
// reason for each refusal.
#include "app/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace quentaro {
namespace {

std::string commandName(Command command) {
    switch (command) {
        case Command::Screen:
            return "screen";
        case Command::Init:
            return "init";
        case Command::Help:
            return "help";
        case Command::Version:
            return "version";
        case Command::Print:
            return "print";
        case Command::Summary:
            return "summary";
        case Command::Export:
            return "export";
        case Command::CloseMonth:
            return "close-month";
        case Command::Import:
            return "import";
        case Command::Mail:
            return "mail";
    }
    return "?";
}

// The parse as one line: the command, then each value that is not the default; or the
// message written.
std::string parsed(const std::vector<std::string>& args) {
    std::ostringstream errors;
    const std::optional<Options> options = parseOptions(args, errors);
    if (!options) {
        return "error: " + errors.str();
    }
    EXPECT_EQ(errors.str(), "");
    std::ostringstream line;
    line.precision(10);
    line << commandName(options->command);
    if (!options->files.empty()) {
        line << " files=";
        for (std::size_t i = 0; i < options->files.size(); ++i) {
            line << (i > 0 ? "," : "") << options->files[i];
        }
    }
    if (options->copies != 1) {
        line << " copies=" << options->copies;
    }
    // A destination given is shown, also the default one: only a given one is checked.
    if (options->printerGiven) {
        line << " printer=" << options->printer;
    } else {
        EXPECT_EQ(options->printer, kDefaultPrinterFile);
    }
    line << (options->fit ? " fit" : "");
    line << (options->paper.empty() ? "" : " paper=" + options->paper);
    line << (options->dir.empty() ? "" : " dir=" + options->dir);
    line << (options->onePdf ? " one-pdf" : "") << (options->unmailed ? " unmailed" : "")
         << (options->dryRun ? " dry-run" : "");
    line << (options->archive.empty() ? "" : " archive=" + options->archive);
    line << (options->mailFrom.empty() ? "" : " from=" + options->mailFrom);
    line << (options->mailSubject.empty() ? "" : " subject=" + options->mailSubject);
    line << (options->outbox.empty() ? "" : " outbox=" + options->outbox);
    line << (options->sendmail.empty() ? "" : " sendmail=" + options->sendmail);
    line << (options->again ? " again" : "");
    const SummaryOptions& summary = options->summary;
    EXPECT_EQ(summary.files,
              options->command == Command::Summary ? options->files : std::vector<std::string>{});
    line << (summary.csv ? " csv" : "") << (summary.sortByName ? " sort=name" : "");
    line << (summary.pdf.empty() ? "" : " pdf=" + summary.pdf);
    EXPECT_TRUE(summary.paper == Paper::Letter || options->paper == "a4");
    line << (summary.paper == Paper::A4 ? " paper=A4" : "");
    if (summary.asOf) {
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", summary.asOf->year, summary.asOf->month,
                      summary.asOf->day);
        line << " as-of=" << date;
    }
    return line.str();
}

TEST(Options, Table) {
    struct Case {
        std::vector<std::string> args;
        std::string result;
    };
    const Case cases[] = {
        {{}, "screen"},
        // Any order, --opt VALUE and --opt=VALUE, -- before names that look like options.
        {{"--copies", "2", "--print", "A.STA"}, "print files=A.STA copies=2"},
        {{"A.STA", "--print", "--copies=3", "B.STA"}, "print files=A.STA,B.STA copies=3"},
        {{"--print", "--", "--copies", "-"}, "print files=--copies,-"},
        {{"--print", "A.STA", "--printer", "out/X.pdf", "--fit", "--paper=A4"},
         "print files=A.STA printer=out/X.pdf fit paper=a4"},
        {{"--printer=|lp -o raw"}, "screen printer=|lp -o raw"},
        {{"--printer", "PRINTER.PRN"}, "screen printer=PRINTER.PRN"},
        {{"--paper", "letter", "--printer", "M.PDF"}, "screen printer=M.PDF paper=letter"},
        {{"--dir", "/srv/accounts"}, "screen dir=/srv/accounts"},
        {{"--dir=work", "--init"}, "init dir=work"},
        {{"--cop", "2", "--print", "A"}, "print files=A copies=2"},
        // Counts: the whole text a number from 1 to 16,777,216; fractions as the prompt takes.
        {{"--print", "A", "--copies", "2.5"}, "print files=A copies=2.5"},
        {{"--print", "A", "--copies", "16777216"}, "print files=A copies=16777216"},
        {{"--print", "A", "--copies", "2abc"},
         "error: quentaro: --copies needs a number of at least 1, not \"2abc\"\n"},
        {{"--print", "A", "--copies=2.5x"},
         "error: quentaro: --copies needs a number of at least 1, not \"2.5x\"\n"},
        {{"--print", "A", "--copies", " 2"},
         "error: quentaro: --copies needs a number of at least 1, not \" 2\"\n"},
        {{"--print", "A", "--copies", "-1"},
         "error: quentaro: --copies needs a number of at least 1, not \"-1\"\n"},
        {{"--print", "A", "--copies", "0.5"},
         "error: quentaro: --copies needs a number of at least 1, not \"0.5\"\n"},
        {{"--print", "A", "--copies", "16777217"},
         "error: quentaro: --copies allows at most 16777216 copies, not \"16777217\"\n"},
        {{"--print", "A", "--copies="}, "error: quentaro: --copies needs a number\n"},
        {{"--print", "A", "--copies"}, "error: quentaro: --copies needs a number\n"},
        // Words and options that do not belong.
        {{"foo"}, "error: quentaro: unexpected argument 'foo'; statement files go after --print\n"},
        {{"--init", "A.STA"},
         "error: quentaro: unexpected argument 'A.STA'; statement files go after --print\n"},
        {{"--bogus"}, "error: quentaro: unknown option '--bogus' (try quentaro --help)\n"},
        {{"-x"}, "error: quentaro: unknown option '-x' (try quentaro --help)\n"},
        {{"--prin", "A"},
         "error: quentaro: ambiguous option '--prin': --printer, --print (try quentaro --help)\n"},
        {{"--labels", "--print", "A"}, "error: quentaro: unknown option for --print: --labels\n"},
        {{"--fit=yes"}, "error: quentaro: --fit takes no value\n"},
        {{"--printer"}, "error: quentaro: --printer needs a destination\n"},
        {{"--printer="}, "error: quentaro: --printer needs a destination\n"},
        {{"--dir"}, "error: quentaro: --dir needs a folder\n"},
        {{"--copies", "2"}, "error: quentaro: --copies applies to --print\n"},
        // Without names the statements of the working folder.
        {{"--print"}, "print"},
        {{"--print", "--unmailed", "--one-pdf", "--printer", "M.pdf", "--as-of", "12/31/26"},
         "print printer=M.pdf one-pdf unmailed as-of=2026-12-31"},
        {{"--summary", "--unmailed"}, "error: quentaro: --unmailed applies to --print\n"},
        {{"--init", "--print", "A"}, "error: quentaro: --init and --print do not go together\n"},
        {{"--summary", "--export", "A"},
         "error: quentaro: --summary and --export do not go together\n"},
        {{"--fit"}, "error: quentaro: --fit applies to a .pdf printer destination\n"},
        {{"--paper", "a4"}, "error: quentaro: --paper applies to a .pdf printer destination\n"},
        {{"--paper", "legal", "--printer", "X.pdf"},
         "error: quentaro: --paper takes a4 or letter, not 'legal'\n"},
        // Help and version come before every other check, not before an unknown option.
        {{"--help", "foo", "--copies", "2"}, "help"},
        {{"-h"}, "help"},
        {{"--print", "A", "--version"}, "version"},
        {{"--help", "--bogus"},
         "error: quentaro: unknown option '--bogus' (try quentaro --help)\n"},
        // The month-end overview.
        {{"--summary"}, "summary"},
        {{"A.STA", "--csv", "--summary", "B.STA", "--sort", "name", "--as-of", "03/15/89"},
         "summary files=A.STA,B.STA csv sort=name as-of=1989-03-15"},
        {{"--summary", "--sort=balance", "--as-of=12/31/05"}, "summary as-of=2005-12-31"},
        {{"--summary", "--as-of", "02/29/00"}, "summary as-of=2000-02-29"},
        {{"--summary", "--as-of", "01/01/80"}, "summary as-of=1980-01-01"},
        {{"--summary", "--as-of", "12/31/79"}, "summary as-of=2079-12-31"},
        // MM/DD/YY exactly, as the message asks.
        {{"--summary", "--as-of", "03/01/2024"},
         "error: quentaro: --as-of needs a real date MM/DD/YY, not '03/01/2024'\n"},
        {{"--summary", "--as-of", "12-31-05"},
         "error: quentaro: --as-of needs a real date MM/DD/YY, not '12-31-05'\n"},
        {{"--summary", "--as-of", "12/31/5"},
         "error: quentaro: --as-of needs a real date MM/DD/YY, not '12/31/5'\n"},
        {{"--summary", "--as-of", "+1/31/05"},
         "error: quentaro: --as-of needs a real date MM/DD/YY, not '+1/31/05'\n"},
        {{"--summary", "--as-of", "12/31/05 "},
         "error: quentaro: --as-of needs a real date MM/DD/YY, not '12/31/05 '\n"},
        {{"--summary", "--as-of", "13/45/99"},
         "error: quentaro: --as-of needs a real date MM/DD/YY, not '13/45/99'\n"},
        {{"--summary", "--as-of", "02/29/99"},
         "error: quentaro: --as-of needs a real date MM/DD/YY, not '02/29/99'\n"},
        // 29 February in every fourth year (00 is 2000, a leap year as every 400th year is);
        // a four-digit year is not MM/DD/YY, whatever the date.
        {{"--summary", "--as-of", "02/29/24"}, "summary as-of=2024-02-29"},
        {{"--summary", "--as-of", "02/29/2000"},
         "error: quentaro: --as-of needs a real date MM/DD/YY, not '02/29/2000'\n"},
        {{"--summary", "--as-of", "02/29/23"},
         "error: quentaro: --as-of needs a real date MM/DD/YY, not '02/29/23'\n"},
        {{"--summary", "--as-of", "02/29/2100"},
         "error: quentaro: --as-of needs a real date MM/DD/YY, not '02/29/2100'\n"},
        {{"--summary", "--as-of", "02/29/1900"},
         "error: quentaro: --as-of needs a real date MM/DD/YY, not '02/29/1900'\n"},
        {{"--summary", "--as-of", "1/2/3"},
         "error: quentaro: --as-of needs a real date MM/DD/YY, not '1/2/3'\n"},
        {{"--summary", "--as-of"}, "error: quentaro: --as-of needs a date MM/DD/YY\n"},
        {{"--summary", "--sort", "size"},
         "error: quentaro: --sort takes name or balance, not 'size'\n"},
        {{"--csv"}, "error: quentaro: --csv applies to --summary\n"},
        {{"--print", "A", "--as-of", "03/15/89"}, "print files=A as-of=1989-03-15"},
        {{"--export", "--as-of", "03/15/89"},
         "error: quentaro: --as-of applies to --print, --summary, --close-month and --mail\n"},
        {{"--export", "A.STA", "B.STA"}, "export files=A.STA,B.STA"},
        {{"--export"}, "export"},
        {{"--export", "A", "--dir", "/srv/accounts"}, "export files=A dir=/srv/accounts"},
        // Each option with a command it does not apply to.
        {{"--summary", "--printer", "X.PRN"},
         "error: quentaro: --printer applies to the screen and --print\n"},
        {{"--export", "A", "--printer=|lp"},
         "error: quentaro: --printer applies to the screen and --print\n"},
        {{"--init", "--printer", "X.PRN"},
         "error: quentaro: --printer applies to the screen and --print\n"},
        {{"--summary", "--printer", "X.pdf", "--paper", "a4"},
         "error: quentaro: --printer applies to the screen and --print\n"},
        {{"--export", "A", "--fit"}, "error: quentaro: --fit applies to the screen and --print\n"},
        {{"--summary", "--paper", "a4"},
         "error: quentaro: --paper applies to --summary with --pdf\n"},
        {{"--export", "--paper", "a4"},
         "error: quentaro: --paper applies to the screen, --print, --summary and --mail\n"},
        {{"--summary", "--copies", "2"}, "error: quentaro: --copies applies to --print\n"},
        {{"--init", "--copies", "2"}, "error: quentaro: --copies applies to --print\n"},
        {{"--export", "A", "--csv"}, "error: quentaro: --csv applies to --summary\n"},
        {{"--sort", "name"}, "error: quentaro: --sort applies to --summary\n"},
        {{"--init", "--as-of", "03/15/89"},
         "error: quentaro: --as-of applies to --print, --summary, --close-month and --mail\n"},
        // The first option that does not apply is named.
        {{"--summary", "--copies", "2", "--printer", "X"},
         "error: quentaro: --copies applies to --print\n"},
        // The receivables report: a name ending in .pdf in any letter case, its paper, never
        // with --csv nor with another command.
        {{"--summary", "--pdf", "out/MARCH.pdf"}, "summary pdf=out/MARCH.pdf"},
        {{"--pdf=Report.PDF", "A.STA", "--summary", "--paper", "A4", "--sort", "name"},
         "summary files=A.STA paper=a4 sort=name pdf=Report.PDF paper=A4"},
        {{"--summary", "--pdf", "March.pDf", "--as-of", "03/31/89"},
         "summary pdf=March.pDf as-of=1989-03-31"},
        {{"--summary", "--pdf", "MARCH"},
         "error: quentaro: --pdf needs a file name ending in .pdf, not 'MARCH'\n"},
        {{"--summary", "--pdf", "MARCH.pdf.txt"},
         "error: quentaro: --pdf needs a file name ending in .pdf, not 'MARCH.pdf.txt'\n"},
        {{"--summary", "--pdf"}, "error: quentaro: --pdf needs a file FILE.pdf\n"},
        {{"--summary", "--pdf="}, "error: quentaro: --pdf needs a file FILE.pdf\n"},
        {{"--summary", "--csv", "--pdf", "M.pdf"},
         "error: quentaro: --pdf writes the report as a PDF document: it does not go with --csv\n"},
        {{"--summary", "--pdf", "M.pdf", "--paper", "legal"},
         "error: quentaro: --paper takes a4 or letter, not 'legal'\n"},
        {{"--export", "--pdf", "M.pdf"}, "error: quentaro: --pdf applies to --summary\n"},
        {{"--print", "A", "--pdf", "M.pdf"}, "error: quentaro: --pdf applies to --summary\n"},
        // Month-end: one PDF, closing the month, importing lines.
        {{"--print", "A", "B", "--one-pdf", "--printer", "out/MARCH.pdf"},
         "print files=A,B printer=out/MARCH.pdf one-pdf"},
        {{"--print", "A", "--one-pdf", "--printer", "out/{date}.pdf"},
         "print files=A printer=out/{date}.pdf one-pdf"},
        {{"--print", "A", "--one-pdf"},
         "error: quentaro: --one-pdf needs a .pdf printer destination\n"},
        {{"--print", "A", "--one-pdf", "--printer", "{customer}.pdf"},
         "error: quentaro: --one-pdf makes one document of many customers; its name cannot hold "
         "{customer}\n"},
        {{"--summary", "--one-pdf"}, "error: quentaro: --one-pdf applies to --print\n"},
        {{"--close-month"}, "close-month"},
        {{"--close-month", "A.STA", "--as-of", "03/31/89", "--archive", "old/march"},
         "close-month files=A.STA archive=old/march as-of=1989-03-31"},
        {{"--close-month", "--archive"}, "error: quentaro: --archive needs a folder\n"},
        {{"--summary", "--archive", "old"},
         "error: quentaro: --archive applies to --close-month\n"},
        {{"--close-month", "--csv"}, "error: quentaro: --csv applies to --summary\n"},
        {{"--close-month", "--print", "A"},
         "error: quentaro: --close-month and --print do not go together\n"},
        {{"--import", "LINES.CSV"}, "import files=LINES.CSV"},
        {{"--dry-run", "--import", "LINES.CSV"}, "import files=LINES.CSV dry-run"},
        {{"--import", "LINES.CSV", "--again"}, "import files=LINES.CSV again"},
        {{"--import"}, "error: quentaro: --import needs a CSV file\n"},
        {{"--import", "A.CSV", "B.CSV"}, "error: quentaro: --import takes one CSV file, not 2\n"},
        {{"--dry-run", "--close-month"}, "error: quentaro: --dry-run applies to --import\n"},
        {{"--import", "A.CSV", "--as-of", "03/15/89"},
         "error: quentaro: --as-of applies to --print, --summary, --close-month and --mail\n"},
        // Mail: a sender always, a subject without line breaks, an outbox or a command.
        {{"--mail", "A.STA", "B.STA", "--from", "Anna Roe <anna@example.com>"},
         "mail files=A.STA,B.STA from=Anna Roe <anna@example.com>"},
        {{"--from=billing@example.com", "--mail", "A", "--subject", "Your March statement",
          "--sendmail", "msmtp -t", "--again", "--paper", "a4"},
         "mail files=A paper=a4 from=billing@example.com subject=Your March statement "
         "sendmail=msmtp -t again"},
        {{"--mail", "A", "--from", "b@example.com", "--outbox", "out"},
         "mail files=A from=b@example.com outbox=out"},
        {{"--mail", "A"},
         "error: quentaro: --mail needs --from ADDRESS, the sender of the messages\n"},
        {{"--mail", "--from", "b@example.com", "--as-of", "12/31/26"},
         "mail from=b@example.com as-of=2026-12-31"},
        // Sending again is for the statements named, never for a whole folder by mistake.
        {{"--mail", "--from", "b@example.com", "--again"},
         "error: quentaro: --again sends again only the statement files named after --mail\n"},
        {{"--mail", "A", "--from", "billing"},
         "error: quentaro: --from: \"billing\" is not an e-mail address: it has no @\n"},
        {{"--mail", "A", "--from", "Bob <b@example.com>\nBcc: x@example.org"},
         "error: quentaro: --from: \"Bob <b@example.com>?Bcc: x@example.org\" is not an e-mail "
         "address: it holds a blank\n"},
        {{"--mail", "A", "--from", "b@example.com", "--subject", "March\nBcc: x@example.org"},
         "error: quentaro: --subject may not hold a line break or another control code\n"},
        {{"--mail", "A", "--from", "b@example.com", "--outbox", "out", "--sendmail", "cat"},
         "error: quentaro: --outbox writes the messages instead of sending them: it does not go "
         "with --sendmail\n"},
        {{"--mail", "A", "--from", "b@example.com", "--subject", "M\xe4rz"},
         "error: quentaro: --subject is not UTF-8 text\n"},
        {{"--print", "A", "--again"}, "error: quentaro: --again applies to --import and --mail\n"},
        {{"--mail", "A", "--from", "b@example.com", "--printer", "X.pdf"},
         "error: quentaro: --printer applies to the screen and --print\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(parsed(c.args), c.result);
    }
}

// A set POSIXLY_CORRECT would stop the reading at the first file name; it does not.
TEST(Options, AnyOrderAlsoWithPosixlyCorrect) {
    ::setenv("POSIXLY_CORRECT", "1", 1);
    const std::string result = parsed({"A.STA", "--print", "--copies", "2"});
    ::unsetenv("POSIXLY_CORRECT");
    EXPECT_EQ(result, "print files=A.STA copies=2");
}

TEST(Options, HelpListsEveryOptionWithinEightyColumns) {
    const std::string help = usageText();
    for (const char* option : {"--dir FOLDER",
                               "--init",
                               "--printer DEST",
                               "--fit",
                               "--paper SIZE",
                               "--print [FILE...]",
                               "--copies N",
                               "--summary [FILE...]",
                               "--csv",
                               "--pdf FILE.pdf",
                               "--sort KEY",
                               "--as-of DATE",
                               "--export [FILE...]",
                               "--one-pdf",
                               "--unmailed",
                               "--close-month [FILE...]",
                               "--archive FOLDER",
                               "--import FILE.CSV",
                               "--dry-run",
                               "--mail [FILE...]",
                               "--from ADDRESS",
                               "--subject TEXT",
                               "--sendmail COMMAND",
                               "--outbox FOLDER",
                               "--again",
                               "--help",
                               "--version"}) {
        EXPECT_NE(help.find(std::string("\n  ") + option), std::string::npos) << option;
    }
    for (const char* word : {"Usage: quentaro", "QUENTARO_DIR", "PRINTER.PRN", "NAME.pdf"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line;
    }
}

}  // namespace
}  // namespace quentaro
