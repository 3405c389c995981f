#include "app/batch_print.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>

#include "app/options.h"
#include "console/run_error.h"
#include "model/balance.h"
#include "model/numbers.h"
#include "testing/fake_terminal.h"
#include "testing/memory_printer.h"

namespace quentaro {
namespace {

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

// Operations that load statements from a table and print one line per copy run, so that the
// order, the copies and what the run saw can be read from the printer bytes.
class BatchPrintTest : public ::testing::Test {
  protected:
    BatchPrintTest() {
        files["A.STA"] = statementOf("ALPHA", 5);
        files["B.STA"] = statementOf("BRAVO", -20);
        files["C.STA"] = statementOf("CHARLIE", 0);
        operations.loadSetup = [this](App& app) {
            if (setupError != 0) {
                throw RunError(setupError);
            }
            app.setup.companyName = "ACME";
        };
        operations.loadStatement = [this](App& app) {
            const auto it = files.find(app.files.statementFileName);
            if (it == files.end()) {
                throw RunError(53);
            }
            app.statement = it->second;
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
        if (!options) {
            return kUsageError;
        }
        return runBatchPrint(options->files, options->copies, printer, clock, "/nonexistent",
                             errors, operations);
    }

    std::map<std::string, Statement> files;
    BatchOperations operations;
    int setupError = 0;
    bool waitForKey = false;
    MemoryPrinter printer;
    FakeClock clock;
    std::ostringstream errors;
};

TEST_F(BatchPrintTest, PrintsEveryFileInOrder) {
    EXPECT_EQ(run({"A.STA", "B.STA", "C.STA"}), 0);
    EXPECT_EQ(errors.str(), "");
    // Balances and the closing comment are those the review would have chosen.
    EXPECT_EQ(printer.bytes, std::string("ALPHA x1 from ACME balance 15 ") + kCommentPayNoPeriod +
                                 "\r\nBRAVO x1 from ACME balance -10 " + kCommentCredit +
                                 "\r\nCHARLIE x1 from ACME balance 10 " + kCommentPayNoPeriod +
                                 "\r\n");
}

TEST_F(BatchPrintTest, FirstFailureStopsWithItsNumber) {
    EXPECT_EQ(run({"A.STA", "MISSING.STA", "C.STA"}), 2);
    EXPECT_EQ(errors.str(), "MISSING.STA: Error 53\n");
    EXPECT_EQ(printer.bytes.rfind("ALPHA", 0), 0u);
    EXPECT_EQ(printer.bytes.find("CHARLIE"), std::string::npos);
}

TEST_F(BatchPrintTest, PrinterFaultNamesTheFileBeingPrinted) {
    printer.failAfterBytes = 100;  // within the second line
    printer.failNumber = 27;
    EXPECT_EQ(run({"A.STA", "B.STA"}), 2);
    EXPECT_EQ(errors.str(), "B.STA: Error 27\n");
}

TEST_F(BatchPrintTest, SetupFileFailurePrintsNothing) {
    setupError = 53;
    EXPECT_EQ(run({"A.STA"}), 2);
    EXPECT_EQ(errors.str(), "STATESET: Error 53\n");
    EXPECT_EQ(printer.bytes, "");
}

TEST_F(BatchPrintTest, StatementWithoutLinesIsNotPrinted) {
    files["EMPTY.STA"] = statementOf("EMPTY", 0);
    files["EMPTY.STA"].lineCount = 0;
    EXPECT_EQ(run({"A.STA", "EMPTY.STA", "B.STA"}), 2);
    EXPECT_EQ(errors.str(), "EMPTY.STA: no lines to print\n");
    EXPECT_EQ(printer.bytes.find("EMPTY"), std::string::npos);
    EXPECT_EQ(printer.bytes.find("BRAVO"), std::string::npos);
}

TEST_F(BatchPrintTest, QuestionWaitingForAKeyStopsTheBatch) {
    waitForKey = true;
    EXPECT_EQ(run({"A.STA", "B.STA"}), 2);
    EXPECT_EQ(errors.str(), "A.STA: stopped\n");
}

TEST_F(BatchPrintTest, Options) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string printed;  // the first printed line, up to " from"
        std::string error;
    };
    const Case cases[] = {
        {{"A.STA", "--copies", "3"}, 0, "ALPHA x3", ""},
        {{"--copies=2.5", "A.STA"}, 0, "ALPHA x2.5", ""},
        {{"--printer", "out/X.pdf", "--fit", "A.STA"}, 0, "ALPHA x1", ""},
        {{"--printer", "out/X.pdf", "--paper", "a4", "A.STA"}, 0, "ALPHA x1", ""},
        {{"--printer=|lp", "A.STA"}, 0, "ALPHA x1", ""},
        {{"--", "--copies"}, 2, "", "--copies: Error 53\n"},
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
        {{}, 2, "", "quentaro: --print needs at least one statement file\n"},
        {{"--copies", "2"}, 2, "", "quentaro: --print needs at least one statement file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        printer.bytes.clear();
        errors.str("");
        EXPECT_EQ(run(c.args), c.status);
        EXPECT_EQ(printer.bytes.substr(0, printer.bytes.find(" from")), c.printed);
        EXPECT_EQ(errors.str(), c.error);
    }
}

}  // namespace
}  // namespace quentaro
