#include "print/statement_print.h"

#include <limits>

#include "console/run_error.h"
#include "model/balance.h"
#include "print/copies_prompt.h"
#include "print/print_screens.h"
#include "print_fixture.h"
#include "testing/fake_terminal.h"

namespace quentaro::test {
namespace {

using StatementPrint = PrintTest;

// Types the copies and answers "N" to the labels question after the run.
TEST_F(StatementPrint, OneLineStatementInOneCopy) {
    terminal.type("1\rN");
    EXPECT_EQ(printCommand(app), Screen::MainMenu);
    EXPECT_EQ(printer.bytes, oneLinePage("COPY 1 of 1 "));
    EXPECT_EQ(count(printer.bytes, '\n'), 61);
    // One write per line end.
    EXPECT_EQ(printer.writes, count(printer.bytes, '\r'));
    EXPECT_EQ(printer.documentsBegun, 1);
    EXPECT_EQ(printer.documentsEnded, 1);
    EXPECT_EQ(printer.jobsEnded, 1);
    EXPECT_EQ(terminal.keysLeft(), 0);
}

TEST_F(StatementPrint, CopiesAreNumberedAndAFractionalCountPrintsWholeCopies) {
    struct Case {
        std::string typed;
        std::vector<std::string> copyLines;
    };
    const Case cases[] = {
        {"2\r", {"COPY 1 of 2 ", "COPY 2 of 2 "}},
        {"2.5\r", {"COPY 1 of 2.5 ", "COPY 2 of 2.5 "}},
        {"  3\r", {"COPY 1 of 3 ", "COPY 2 of 3 ", "COPY 3 of 3 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        printer.bytes.clear();
        terminal.type(c.typed + "n");
        EXPECT_EQ(printCommand(app), Screen::MainMenu);
        std::string expected;
        for (const std::string& copyLine : c.copyLines) {
            expected += oneLinePage(copyLine);
        }
        EXPECT_EQ(printer.bytes, expected);
    }
}

TEST_F(StatementPrint, TopInchComesBeforeEveryCopy) {
    app.setup.topInchFlag = 1;
    terminal.type("2\rN");
    printCommand(app);
    std::string inch = feeds(5) + "\r\n";
    EXPECT_EQ(printer.bytes,
              inch + oneLinePage("COPY 1 of 2 ") + inch + oneLinePage("COPY 2 of 2 "));
    EXPECT_EQ(count(printer.bytes, '\n'), 2 * 67);
}

TEST_F(StatementPrint, EmptyFirstDisclaimerLineGivesFiveLineFeeds) {
    app.setup.disclaimer1.clear();
    terminal.type("1\rN");
    printCommand(app);
    std::string page = oneLinePage("COPY 1 of 1 ");
    std::string full = joinLines(fullDisclaimer());
    ASSERT_TRUE(page.ends_with(full));
    EXPECT_EQ(printer.bytes, page.substr(0, page.size() - full.size()) + feeds(5) + "\r\n");
    EXPECT_EQ(count(printer.bytes, '\n'), 61);
}

TEST_F(StatementPrint, KeyDuringRowTwentyStopsTheRunAfterThatRow) {
    terminal.keyAtRowPoll = 20;
    terminal.type("2\r");
    EXPECT_EQ(printCommand(app), Screen::MainMenu);
    std::string page = oneLinePage("COPY 1 of 2 ");
    // Four header lines, nine body lines and the rows up to row 20.
    std::size_t end = 0;
    for (int line = 0; line < 4 + 9 + 20; ++line) {
        end = page.find("\r\n", end) + 2;
    }
    EXPECT_EQ(printer.bytes, page.substr(0, end));
    EXPECT_EQ(terminal.rowPolls, 20);
    // No labels question: nothing more was asked.
    EXPECT_EQ(app.screen.rowUtf8(17), "");
    EXPECT_EQ(printer.jobsEnded, 1);
    EXPECT_EQ(printer.documentsEnded, 1);
}

TEST_F(StatementPrint, RowShapesFollowChargeAndCredit) {
    Statement& s = app.statement;
    s.balanceForward = s.savedBalanceForward = 0;
    s.lineCount = 5;
    s.lines[1] = {"03/01/89", "A1", "BOTH", 10, 4, 0};
    s.lines[2] = {"03/02/89", "A2", "CHARGE", 1234.5, 0, 0};
    s.lines[3] = {"03/03/89", "", "CREDIT", 0, 12.345, 0};
    s.lines[4] = {"03/04/89", "A4", "NEGATIVE", -20, 0, 0};
    s.lines[5] = {"03/05/89", "A5", "NOTHING", 0, 0, 0};
    // An older statement's line above lineCount is never printed.
    s.lines[6] = {"02/01/89", "OLD", "STALE", 999, 0, 0};
    terminal.type("1\rN");
    printCommand(app);
    std::string rows = joinLines({
        "03/01/89  A1         BOTH" + blanks(15) + "     $10.00  " + "      $4.00  " +
            "      $6.00",
        "03/02/89  A2         CHARGE" + blanks(13) + "  $1,234.50" + blanks(15) + "  $1,240.50",
        "03/03/89" + blanks(13) + "CREDIT" + blanks(26) + "     $12.35  " + "  $1,228.16",
        "03/04/89  A4         NEGATIVE" + blanks(11) + "    $-20.00" + blanks(15) + "  $1,208.16",
        " ",
        " ",
    });
    EXPECT_NE(printer.bytes.find(rows), std::string::npos);
    EXPECT_EQ(printer.bytes.find("STALE"), std::string::npos);
    // The closing balance is that of the last row with an amount.
    EXPECT_NE(printer.bytes.find("\r\n" + blanks(66) + "  $1,208.16\r\n"), std::string::npos);
    EXPECT_EQ(count(printer.bytes, '\n'), 61);
}

// Balances beyond the number range (two charges of the largest double, from a file) print in
// the money picture's overflow form, never as "Inf"; too wide for their columns, they go on to
// lines of their own as any overflow form does.
TEST_F(StatementPrint, ABalanceBeyondTheNumberRangePrintsTheOverflowForm) {
    Statement& s = app.statement;
    s.balanceForward = s.savedBalanceForward = 0;
    s.lineCount = 2;
    s.lines[1] = {"03/01/89", "A1", "HUGE", std::numeric_limits<double>::max(), 0, 0};
    s.lines[2] = {"03/02/89", "A2", "HUGE", std::numeric_limits<double>::max(), 0, 0};
    terminal.type("1\rN");
    printCommand(app);
    const std::string largest = "%1.797693134862316E+308 ";
    EXPECT_NE(printer.bytes.find(joinLines(
                  {"03/01/89  A1         HUGE" + blanks(15) + largest + blanks(2), largest})),
              std::string::npos);
    // The closing balance, over the comment.
    EXPECT_NE(printer.bytes.find("\r\n" + largest + "\r\n " + app.statement.commentLine),
              std::string::npos);
    std::size_t shown = 0;
    for (std::size_t at = printer.bytes.find(largest); at != std::string::npos;
         at = printer.bytes.find(largest, at + 1)) {
        ++shown;
    }
    EXPECT_EQ(shown, 5u);  // two charges, two balances, the closing balance
    EXPECT_EQ(printer.bytes.find("Inf"), std::string::npos);
    EXPECT_EQ(printer.bytes.find("NaN"), std::string::npos);
}

TEST_F(StatementPrint, ClosingBalanceIsTheStatementsOwn) {
    // An earlier run of another statement leaves its balance behind.
    app.print.lastPrintedBalance = 555;
    Statement& s = app.statement;
    s.balanceForward = s.savedBalanceForward = 42;
    s.lines[1] = {"03/01/89", "A1", "NO AMOUNT", 0, 0, 0};
    terminal.type("1\rN");
    printCommand(app);
    EXPECT_NE(printer.bytes.find("\r\n" + blanks(66) + "     $42.00\r\n"), std::string::npos);
    EXPECT_EQ(printer.bytes.find("$555.00"), std::string::npos);
}

TEST_F(StatementPrint, LongCustomerNameStartsOnALineOfItsOwn) {
    app.statement.customerName = std::string(74, 'N');
    terminal.type("1\rN");
    printCommand(app);
    EXPECT_NE(printer.bytes.find("\r\nTO:    \r\n" + std::string(74, 'N') + "\r\n"),
              std::string::npos);
    EXPECT_EQ(count(printer.bytes, '\n'), 62);
}

TEST_F(StatementPrint, MixedEscapeFlagsRefuseTheRunBeforeAnyByte) {
    app.setup.escBeforeExpandStart = "Y";
    app.setup.escBeforeExpandStop = "";
    app.setup.escBeforeCondenseStart = "";
    app.setup.escBeforeCondenseStop = "";
    app.setup.topInchFlag = 1;
    terminal.type("1\r");
    EXPECT_EQ(printCommand(app), Screen::MainMenu);
    EXPECT_EQ(printer.bytes, "");
    EXPECT_EQ(printer.documentsBegun, 0);
    EXPECT_EQ(terminal.beeps(), 1);
}

TEST_F(StatementPrint, CodeOutsideAByteStopsWithErrorFiveAfterTheBytesBeforeIt) {
    app.setup.expandStartCode = 256;
    terminal.type("1\r");
    try {
        printCommand(app);
        FAIL() << "no RunError";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number, 5);
    }
    EXPECT_EQ(printer.bytes, "S T A T E M E N T" + blanks(22) + "\x1b");
    EXPECT_EQ(printer.jobsEnded, 1);
    EXPECT_EQ(printer.documentsEnded, 1);
}

TEST_F(StatementPrint, EmptyStatementOnlyBeeps) {
    app.statement.lineCount = 0;
    EXPECT_EQ(printCommand(app), Screen::MainMenu);
    EXPECT_EQ(terminal.beeps(), 1);
    EXPECT_EQ(printer.bytes, "");
}

TEST_F(StatementPrint, CopiesPromptFlashesAndRefusesCountsBelowOne) {
    terminal.type("0\rabc\r.5\r2\r");
    askCopies(app);
    EXPECT_EQ(app.print.copiesRequested, 2.0f);
    EXPECT_EQ(terminal.beeps(), 3);
    ASSERT_EQ(terminal.row16AtPause.size(), 4u);
    for (const std::string& row : terminal.row16AtPause) {
        EXPECT_EQ(row, std::string(30, '\xdb') + blanks(50));
    }
    EXPECT_DOUBLE_EQ(terminal.pausedSeconds(), 4 * 0.2);
    EXPECT_EQ(app.screen.rowUtf8(16), "Enter Number of Copies to Print: 2");
}

// The copy counter is a single, which stops counting at 2^24: more copies than that are
// refused as a count below 1 is, before the count is rounded to a single.
TEST_F(StatementPrint, CopiesPromptRefusesCountsAboveTheLimit) {
    terminal.type("16777217\r1E39\r99999999\r16777216.5\r16777216\r");
    askCopies(app);
    EXPECT_EQ(app.print.copiesRequested, 16777216.0f);
    EXPECT_EQ(terminal.beeps(), 4);
    EXPECT_EQ(terminal.row16AtPause.size(), 5u);
    EXPECT_EQ(app.screen.rowUtf8(16), "Enter Number of Copies to Print: 16777216");
    EXPECT_EQ(kMaxCopies, 16777216);
}

TEST_F(StatementPrint, EscapeAtTheCopiesPromptPrintsNothing) {
    terminal.press(keys::kEscape);
    EXPECT_THROW(printCommand(app), Abort);
    EXPECT_EQ(printer.bytes, "");
}

TEST_F(StatementPrint, RunShowsHowToStopAndLeavesTheMenuRowsAlone) {
    app.writeAt(5, 10, "MENU ROW");
    terminal.type("1\r");
    EXPECT_THROW(printCommand(app), KeysExhausted);
    EXPECT_EQ(app.screen.rowUtf8(5), "         MENU ROW");
    EXPECT_EQ(terminal.row16WhilePrinting, "Press any key to stop printing");
    EXPECT_EQ(app.screen.rowUtf8(17), "Print cut-and-paste labels and envelope insert? (Y/N)");
}

TEST_F(StatementPrint, RunningBalancesAreComputedAfresh) {
    app.statement.lines[1].lineBalance = -1;
    terminal.type("1\rN");
    printCommand(app);
    EXPECT_EQ(app.statement.lines[1].lineBalance, 125.5);
    EXPECT_EQ(app.statement.balanceForward, 100);
}

}  // namespace
}  // namespace quentaro::test
