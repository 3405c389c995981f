/*
 * Runs the batch print against statement files in a temporary folder and checks its exit status,
 * its error text and the bytes sent to a memory printer. Each test passes command words through
 * the real option parser, and the parsed files and copies then go to the batch run. Two replaced
 * operations stand in for loading the setup file and printing the copies, and they read the
 * fixture's fields when called, so a test can set a failure or a key wait just before it runs.
 * Parser and batch write to one error stream, so a single comparison covers both.
 */
#include "batch/batch_print.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "app/options.h"
#include "console/run_error.h"
#include "devices/storage/files_fixture.h"
#include "model/balance.h"
#include "model/numbers.h"
#include "storage/statement_file.h"
#include "testing/fake_terminal.h"
#include "testing/memory_printer.h"

namespace quentaro {
namespace {

using testing::writeBytes;

// Lines count from 1, so the one line sits in lines[1]. Its lineBalance and the statement's
// commentLine are left unset here, so what the tests see of them in the output comes from the run.
Statement statementOf(const std::string& name, double charge) {
    Statement s;
    s.customerName = name;
    s.maxLines = kMaxLines;
    s.listMode = "L";
    s.balanceForward = s.savedBalanceForward = 10;
    s.lineCount = 1;
    s.lines[1].lineDate = "03-01-89";
    s.lines[1].lineCharge = charge;
    return s;
}

// Statement files in a folder, and a print that writes one line per copy run, so that the
// order, the copies and what the run saw can be read from the printer bytes.
class BatchPrintTest : public ::testing::Test {
  protected:
    // The charges give a positive, a negative and a zero movement on a forward balance of 10. The
    // file names sort in the order the tests expect them printed when no names are given.
    BatchPrintTest() {
        writeStatementFile(dir.path(), "A.STA", statementOf("ALPHA", 5));
        writeStatementFile(dir.path(), "B.STA", statementOf("BRAVO", -20));
        writeStatementFile(dir.path(), "C.STA", statementOf("CHARLIE", 0));
        // Captures the fixture rather than the number, because setupError is set by the test after
        // this constructor has run.
        operations.loadSetup = [this](App& app) {
            if (setupError != 0) {
                throw RunError(setupError);
            }
            app.setup.companyName = "ACME";
        };
        operations.printCopies = [this](App& app) {
            app.printer.beginDocument(app.setup);
            const Statement& s = app.statement;
            std::ostringstream line;
            line << s.customerName << " x" << app.print.copies << " from " << app.setup.companyName
                 << " balance " << s.lines[1].lineBalance << " " << s.commentLine << "\r\n";
            app.printer.write(line.str());
            // The key poll after a row finds no key and does not wait.
            EXPECT_EQ(app.pollKey(), "");
            if (waitForKey) {
                // The wait comes while the document is still open, after its line has been
                // written.
                app.waitKey();
            }
            app.printer.endDocument();
        };
    }

    // `args`: the words after --print, read by the program's option parser.
    int run(const std::vector<std::string>& args) {
        std::vector<std::string> words{"--print"};
        words.insert(words.end(), args.begin(), args.end());
        const std::optional<Options> options = parseOptions(words, errors);
        // A refused option ends here, before any file is read; the parser has already put its
        // message in errors.
        if (!options) {
            return kUsageError;
        }
        // Only the files and copies are passed on. Printer, paper and fit options are therefore
        // tested for being accepted, while the output still goes to the memory printer.
        return runBatchPrint(options->files, options->copies, printer, clock, dir.path(), errors,
                             operations);
    }

    void save(const std::string& name, const Statement& statement) {
        writeStatementFile(dir.path(), name, statement);
    }

    TempDir dir;
    BatchOperations operations;
    int setupError = 0;
    bool waitForKey = false;
    MemoryPrinter printer;
    FakeClock clock;
    std::ostringstream errors;
};

// With 10 brought forward, the charges 5, -20 and 0 give balances of 15, -10 and 10. ACME in each
// row shows that the setup was loaded before printing.
TEST_F(BatchPrintTest, PrintsEveryFileInOrder) {
    EXPECT_EQ(run({"A.STA", "B.STA", "C.STA"}), 0);
    EXPECT_EQ(errors.str(), "");
    // Balances and the closing comment are those the review would have chosen.
    EXPECT_EQ(printer.bytes, std::string("ALPHA x1 from ACME balance 15 ") + kCommentPayNoPeriod +
                                 "\r\nBRAVO x1 from ACME balance -10 " + kCommentCredit +
                                 "\r\nCHARLIE x1 from ACME balance 10 " + kCommentPayNoPeriod +
                                 "\r\n");
}

// A file that cannot be printed is named with its reason and skipped; the rest print.
TEST_F(BatchPrintTest, FileThatCannotBePrintedIsSkipped) {
    Statement empty = statementOf("EMPTY", 0);
    // Only the count is cleared; lines[1] still holds its date and charge in memory. The refusal
    // is a plain reason without an error number, unlike the other two cases.
    empty.lineCount = 0;
    save("EMPTY.STA", empty);
    writeBytes(dir / "NOTES.TXT", "Buy milk\nCall Bob\n");
    struct Case {
        std::string file;
        std::string error;
    };
    const Case cases[] = {
        {"MISSING.STA", "quentaro: MISSING.STA: file not found (error 53)\n"},
        {"EMPTY.STA", "quentaro: EMPTY.STA: no lines to print\n"},
        {"NOTES.TXT", "quentaro: NOTES.TXT: not a complete statement file (error 62)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Printer bytes and errors pile up over runs within one test, so each case starts by
        // emptying both.
        printer.bytes.clear();
        errors.str("");
        // The bad file comes both before and between good ones, so its message must appear twice
        // and neither failure may keep A.STA or C.STA from printing.
        EXPECT_EQ(run({c.file, "A.STA", c.file, "C.STA"}), kBatchFailed);
        EXPECT_EQ(errors.str(), c.error + c.error);
        EXPECT_EQ(printer.bytes.find("EMPTY"), std::string::npos);
        // A match at position 0 means nothing was printed for the bad file that came first.
        EXPECT_EQ(printer.bytes.rfind("ALPHA", 0), 0u);
        EXPECT_NE(printer.bytes.find("CHARLIE"), std::string::npos);
    }
}

// A printer fault would meet every later file too: the run ends with the file being printed.
TEST_F(BatchPrintTest, PrinterFaultEndsTheRun) {
    printer.failAfterBytes = 100;  // within the second line
    printer.failNumber = 27;
    EXPECT_EQ(run({"A.STA", "B.STA", "C.STA"}), kBatchFailed);
    // A fault that ends the run adds a second message saying where it stopped; a skipped file gets
    // only the first kind.
    EXPECT_EQ(errors.str(),
              "quentaro: B.STA: printer out of paper (error 27)\n"
              "quentaro: the run stopped at B.STA; the files after it were not read\n");
    EXPECT_EQ(printer.bytes.find("CHARLIE"), std::string::npos);
}

TEST_F(BatchPrintTest, SetupFileFailurePrintsNothing) {
    // The same number 62 reads "statement file" for a bad statement but "setup file" here, and the
    // message names STATESET instead of the statement asked for.
    setupError = 62;
    EXPECT_EQ(run({"A.STA"}), kBatchFailed);
    EXPECT_EQ(errors.str(), "quentaro: STATESET: not a complete setup file (error 62)\n");
    EXPECT_EQ(printer.bytes, "");
}

TEST_F(BatchPrintTest, QuestionWaitingForAKeyStopsTheBatch) {
    waitForKey = true;
    // Nobody is there to answer a question in a batch, so the run ends with status 2 at A.STA and
    // B.STA is not read.
    EXPECT_EQ(run({"A.STA", "B.STA"}), 2);
    EXPECT_EQ(errors.str(),
              "quentaro: A.STA: stopped\n"
              "quentaro: the run stopped at A.STA; the files after it were not read\n");
}

TEST_F(BatchPrintTest, Options) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string printed;  // the first printed line, up to " from"
        std::string error;
    };
    // Status 2 covers both a refused option and a file that failed. After "--" the word "--copies"
    // is a file name, hence file not found. A fraction such as 2.5 is kept unrounded. 16777217 is
    // one above the limit and gets its own message, while 1e39 is answered like a word that is no
    // number.
    const Case cases[] = {
        {{"A.STA", "--copies", "3"}, 0, "ALPHA x3", ""},
        {{"--copies=2.5", "A.STA"}, 0, "ALPHA x2.5", ""},
        {{"--printer", "out/X.pdf", "--fit", "A.STA"}, 0, "ALPHA x1", ""},
        {{"--printer", "out/X.pdf", "--paper", "a4", "A.STA"}, 0, "ALPHA x1", ""},
        {{"--printer=|lp", "A.STA"}, 0, "ALPHA x1", ""},
        {{"--", "--copies"}, 2, "", "quentaro: --copies: file not found (error 53)\n"},
        {{"A.STA", "--copies", "0"},
         2,
         "",
         "quentaro: --copies needs a number of at least 1, not \"0\"\n"},
        {{"A.STA", "--copies", "many"},
         2,
         "",
         "quentaro: --copies needs a number of at least 1, not \"many\"\n"},
        {{"A.STA", "--copies=1e39"},
         2,
         "",
         "quentaro: --copies needs a number of at least 1, not \"1e39\"\n"},
        {{"A.STA", "--copies=16777217"},
         2,
         "",
         "quentaro: --copies allows at most 16777216 copies, not \"16777217\"\n"},
        {{"A.STA", "--copies"}, 2, "", "quentaro: --copies needs a number\n"},
        {{"A.STA", "--labels"}, 2, "", "quentaro: unknown option for --print: --labels\n"},
        // Without names, the statements of the working folder.
        {{}, 0, "ALPHA x1", ""},
        {{"--copies", "2"}, 0, "ALPHA x2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        printer.bytes.clear();
        errors.str("");
        EXPECT_EQ(run(c.args), c.status);
        // For an error case nothing is printed, so find gives npos and substr returns the whole
        // text; any stray output would then differ from the expected empty string.
        EXPECT_EQ(printer.bytes.substr(0, printer.bytes.find(" from")), c.printed);
        EXPECT_EQ(errors.str(), c.error);
    }
}

}  // namespace
}  // namespace quentaro
