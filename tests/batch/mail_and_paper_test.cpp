// A month's mail and paper: paper-only customers, --print --unmailed by the rule --mail passes
// statements over with, --print and --mail of the whole folder, and the day of --as-of on the
// printed statement and in the message.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "app/options.h"
#include "batch/batch_print.h"
#include "batch/batch_run.h"
#include "batch/mail_statements.h"
#include "devices/storage/files_fixture.h"
#include "storage/setup_file.h"
#include "storage/statement_file.h"
#include "summary_fixture.h"
#include "testing/fake_terminal.h"
#include "testing/memory_printer.h"

namespace quentaro {
namespace {

using testing::readBytes;
using testing::statementOf;
using testing::writeBytes;
namespace fs = std::filesystem;

// A mail command that keeps each message it gets in sent/1.eml, ...; it refuses EVANS's.
constexpr const char* kCatching =
    "mkdir -p sent; n=$(ls sent | wc -l); cat > sent/$((n + 1)).eml; "
    "if grep -q '^To: EVANS' sent/$((n + 1)).eml; then rm sent/$((n + 1)).eml; "
    "echo 'relay refused' >&2; exit 1; fi";

const Date kDecember31{2026, 12, 31};

// FOX's row of EMAIL.CSV is refused whenever the file is read.
constexpr const char* kFoxRefused =
    "quentaro: EMAIL.CSV:6: \"fox@\" is not an e-mail address: it has no domain such as "
    "example.com after its @\n";

class MailAndPaper : public ::testing::Test {
  protected:
    MailAndPaper() {
        SetupRecord setup;
        setup.colorScheme = "3";
        setup.companyName = "ACME SUPPLY CO";
        setup.letterheadFlag = "Y";
        writeBytes(dir / "STATESET", setupFileBytes(setup, ""));
        clock.date = Date{2027, 1, 3};  // the month is run on January 3
        for (const char* customer : {"ABLE", "BAKER", "COLE", "DELTA", "EVANS", "FOX", "GRAY"}) {
            save(std::string(customer) + ".STA",
                 statementOf(customer, 0, {{"12/01/26", 80, 0, "I1", "WIDGETS"}}));
        }
        save("HALL.STA", statementOf("HALL", 20, {}));  // nothing this month
        writeBytes(dir / "EMAIL.CSV",
                   "File,Email,Cc\r\n"
                   "ABLE.STA,able@example.com,\r\n"
                   "BAKER.STA,baker@example.com,\r\n"
                   "COLE.STA,,\"cole-books@example.com; not an address\"\r\n"
                   "EVANS.STA,evans@example.com,\r\n"
                   "FOX.STA,fox@,\r\n"
                   "GRAY.STA,gray@example.com,\r\n"
                   "HALL.STA,hall@example.com,\r\n");
        mailOptions.from = "billing@example.com";
        mailOptions.sendmail = kCatching;
        mailOptions.sendmailGiven = true;
        mailOptions.timeoutSeconds = 5;
        // The print writes one line a statement: the customer and the copies.
        operations.loadSetup = loadSetupFile;
        operations.printCopies = [](App& app) {
            app.printer.beginDocument(app.setup);
            app.printer.write(app.statement.customerName + " x" +
                              std::to_string(int(app.print.copies)) + "\r\n");
            app.printer.endDocument();
        };
    }

    void save(const std::string& name, const Statement& statement) {
        writeStatementFile(dir.path(), name, statement);
    }

    int mail(const std::vector<std::string>& files) {
        out.str("");
        errors.str("");
        mailOptions.files = files;
        return runMail(mailOptions, clock, dir.path(), out, errors);
    }

    // --print with the words given after it, through the option parser: the customers printed.
    std::string print(const std::vector<std::string>& args, int expected = 0) {
        std::vector<std::string> words{"--print"};
        words.insert(words.end(), args.begin(), args.end());
        errors.str("");
        const std::optional<Options> options = parseOptions(words, errors);
        EXPECT_TRUE(options.has_value()) << errors.str();
        if (!options) {
            return "";
        }
        printer.bytes.clear();
        std::ostringstream documents;
        EXPECT_EQ(runBatchPrint(options->files, options->copies, printer, clock, dir.path(), errors,
                                operations, documents, options->onePdf, options->unmailed),
                  expected)
            << errors.str();
        return printer.bytes;
    }

    TempDir dir;
    FakeClock clock;
    MailOptions mailOptions;
    BatchOperations operations;
    MemoryPrinter printer;
    std::ostringstream out;
    std::ostringstream errors;
};

TEST_F(MailAndPaper, PaperOnlyIsListedAndNoFailure) {
    EXPECT_EQ(mail({"COLE.STA", "ABLE.STA"}), 0);
    EXPECT_EQ(errors.str(), kFoxRefused);
    EXPECT_EQ(out.str(),
              "COLE.STA: paper only\n"
              "ABLE.STA: sent to able@example.com\n"
              "1 statement sent, 1 paper only\n");
    // A statement without a row is still named: likely an oversight.
    EXPECT_EQ(mail({"DELTA.STA"}), kBatchFailed);
    EXPECT_EQ(errors.str(), std::string(kFoxRefused) +
                                "quentaro: DELTA.STA: not mailed: no row of EMAIL.CSV names it\n");
}

TEST_F(MailAndPaper, TheFolderIsMailedWhenNoFileIsNamed) {
    writeBytes(dir / "BAKERB01.BAK", readBytes(dir / "BAKER.STA"));
    writeBytes(dir / "ABLE.STA~", readBytes(dir / "ABLE.STA"));
    writeBytes(dir / "NOTES.TXT", "Call Baker\n");
    EXPECT_EQ(mail({}), kBatchFailed);  // DELTA has no row, EVANS's send fails, FOX's is refused
    EXPECT_EQ(
        errors.str(),
        std::string(kFoxRefused) +
            "quentaro: DELTA.STA: not mailed: no row of EMAIL.CSV names it\n"
            "quentaro: EVANS.STA: not sent: the mail command failed: relay refused (error 57)\n"
            "quentaro: FOX.STA: not mailed: its row of EMAIL.CSV (line 6) was refused\n");
    // The backups are no customers; HALL has no lines this month.
    EXPECT_EQ(out.str(),
              "ABLE.STA: sent to able@example.com\n"
              "BAKER.STA: sent to baker@example.com\n"
              "COLE.STA: paper only\n"
              "GRAY.STA: sent to gray@example.com\n"
              "3 statements sent, 1 paper only, 1 without lines\n"
              "1 file of the folder is not a statement and was passed over.\n");
    // Named, a statement without lines is still a failure.
    EXPECT_EQ(mail({"HALL.STA"}), kBatchFailed);
    EXPECT_EQ(errors.str(), std::string(kFoxRefused) + "quentaro: HALL.STA: no lines to mail\n");
}

// --print --unmailed prints exactly what --mail without --again does not pass over as sent.
TEST_F(MailAndPaper, UnmailedIsWhatMailWouldNotPassOverAsSent) {
    EXPECT_EQ(print({"--unmailed"}),
              "ABLE x1\r\nBAKER x1\r\nCOLE x1\r\nDELTA x1\r\nEVANS x1\r\nFOX x1\r\nGRAY x1\r\n");
    mail({});
    // Changed since it was sent; sent to an address EMAIL.CSV no longer gives.
    save("BAKER.STA", statementOf("BAKER", 0, {{"12/01/26", 80}, {"12/20/26", 5}}));
    std::string csv = readBytes(dir / "EMAIL.CSV");
    csv.replace(csv.find("gray@example.com"), 16, "gray@example.org");
    writeBytes(dir / "EMAIL.CSV", csv);

    EXPECT_EQ(print({"--unmailed"}),
              "BAKER x1\r\nCOLE x1\r\nDELTA x1\r\nEVANS x1\r\nFOX x1\r\nGRAY x1\r\n");
    EXPECT_EQ(errors.str(),
              std::string(kFoxRefused) +
                  "quentaro: 1 statement sent by --mail before and not printed (--unmailed)\n"
                  "quentaro: 1 statement without lines passed over\n");
    // Named statements, with copies: the same rule.
    EXPECT_EQ(print({"--unmailed", "ABLE.STA", "COLE.STA", "--copies", "2"}), "COLE x2\r\n");

    // What --mail passes over as sent is exactly what was not printed.
    mail({});
    std::set<std::string> passedOver;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        if (line.find(": already sent to ") != std::string::npos) {
            passedOver.insert(line.substr(0, line.find(':')));
        }
    }
    EXPECT_EQ(passedOver, (std::set<std::string>{"ABLE.STA"}));
}

// Sent before, but its row is refused now (a second row names it): --mail would name it, not
// pass it over, so it is printed.
TEST_F(MailAndPaper, ARefusedRowIsNoMailSentBefore) {
    EXPECT_EQ(mail({"ABLE.STA"}), 0);
    writeBytes(dir / "EMAIL.CSV", readBytes(dir / "EMAIL.CSV") + "able.sta,able@example.com,\r\n");
    EXPECT_EQ(print({"--unmailed", "ABLE.STA"}), "ABLE x1\r\n");
    EXPECT_EQ(mail({"ABLE.STA"}), kBatchFailed);
    EXPECT_NE(errors.str().find("quentaro: ABLE.STA: not mailed: its row of EMAIL.CSV (line 2) was "
                                "refused\n"),
              std::string::npos)
        << errors.str();
}

TEST_F(MailAndPaper, UnmailedWithoutTheAddressesPrintsEverything) {
    fs::remove(dir / "EMAIL.CSV");
    EXPECT_EQ(print({"--unmailed", "ABLE.STA", "BAKER.STA"}, kBatchFailed),
              "ABLE x1\r\nBAKER x1\r\n");
    EXPECT_NE(errors.str().find("quentaro: --unmailed: without EMAIL.CSV and MAIL.LOG no "
                                "statement counts as mailed; all are printed\n"),
              std::string::npos)
        << errors.str();
}

TEST_F(MailAndPaper, TheFolderIsPrintedWhenNoFileIsNamed) {
    writeBytes(dir / "BAKERB01.BAK", readBytes(dir / "BAKER.STA"));
    writeBytes(dir / "baker.bak", readBytes(dir / "BAKER.STA"));
    writeBytes(dir / "ABLE.STA~", readBytes(dir / "ABLE.STA"));
    EXPECT_EQ(print({}),
              "ABLE x1\r\nBAKER x1\r\nCOLE x1\r\nDELTA x1\r\nEVANS x1\r\nFOX x1\r\nGRAY x1\r\n");
    EXPECT_EQ(errors.str(), "quentaro: 1 statement without lines passed over\n");
    EXPECT_EQ(print({"HALL.STA"}, kBatchFailed), "");
    EXPECT_EQ(errors.str(), "quentaro: HALL.STA: no lines to print\n");
}

TEST_F(MailAndPaper, TheDayOfAsOfIsTheStatementsDate) {
    // The statement printed as the print command prints it: its date line.
    AsOfClock december(clock, kDecember31);
    MemoryPrinter paper;
    std::ostringstream documents;
    EXPECT_EQ(runBatchPrint({"ABLE.STA"}, 2, paper, december, dir.path(), errors,
                            programBatchOperations(), documents),
              0);
    std::size_t dates = 0;
    for (std::size_t at = paper.bytes.find("STATEMENT DATE 12-31-2026"); at != std::string::npos;
         at = paper.bytes.find("STATEMENT DATE 12-31-2026", at + 1)) {
        ++dates;
    }
    EXPECT_EQ(dates, 2u);  // in every copy
    EXPECT_EQ(paper.bytes.find("01-03-2027"), std::string::npos);

    // The mail: subject, text, attachment name and aging of the day; the Date the instant.
    mailOptions.asOf = kDecember31;
    EXPECT_EQ(mail({"ABLE.STA"}), 0);
    const std::string message = readBytes(dir / "sent/1.eml");
    for (const char* text :
         {"\nSubject: Statement 12-31-2026 from ACME SUPPLY CO\n",
          "Your statement of 12-31-2026 from ACME SUPPLY CO is attached",
          // December 1 is 30 days before December 31: 0-30, as the summary ages it.
          "  0-30 days:              $80.00\n  31-60 days:              $0.00\n",
          "filename=ABLE-2026-12-31.pdf"}) {
        EXPECT_NE(message.find(text), std::string::npos) << text << "\n" << message.substr(0, 900);
    }
    const std::time_t when = clock.now();
    std::tm local{};
    localtime_r(&when, &local);
    char header[48];
    std::strftime(header, sizeof header, "Date: %a, %d %b %Y %H:%M:%S %z\n", &local);
    EXPECT_NE(message.find(header), std::string::npos);
    // Without --as-of, January 3: the charge is 33 days old.
    mailOptions.asOf.reset();
    mailOptions.again = true;
    EXPECT_EQ(mail({"ABLE.STA"}), 0);
    EXPECT_NE(readBytes(dir / "sent/2.eml")
                  .find("  0-30 days:               $0.00\n  31-60 days:  "
                        "           $80.00\n"),
              std::string::npos);
}

TEST_F(MailAndPaper, TheMailAgesTheBalanceForwardByTheArchive) {
    fs::create_directories(dir / "archive/2026-11");
    writeStatementFile(dir / "archive/2026-11", "ABLE.STA",
                       statementOf("ABLE", 0, {{"08/15/26", 100}}));
    save("ABLE.STA", statementOf("ABLE", 100, {{"12/01/26", 80}}));
    mailOptions.asOf = kDecember31;
    EXPECT_EQ(mail({"ABLE.STA"}), 0);
    const std::string message = readBytes(dir / "sent/1.eml");
    EXPECT_NE(message.find("Closing balance:         $180.00\n\n"
                           "  0-30 days:              $80.00\n"
                           "  31-60 days:              $0.00\n"
                           "  61-90 days:              $0.00\n"
                           "  over 90 days:          $100.00\n\n"),
              std::string::npos)
        << message.substr(0, 900);
}

}  // namespace
}  // namespace quentaro
