#include <string>
#include <vector>

#include "entry_fixture.h"

namespace quentaro::testing {
namespace {

using DeleteLine = EntryTest;
using ClearData = EntryTest;

const std::string kDeletePrompt = " Enter Transaction To Delete or [0] for Menu: ?";

std::vector<std::string> invoices(const Statement& s, int upTo) {
    std::vector<std::string> result;
    for (int i = 1; i <= upTo; ++i) {
        result.push_back(s.lines[i].lineInvoice);
    }
    return result;
}

TEST_F(DeleteLine, FirstMiddleAndLast) {
    struct Case {
        int deleted;
        std::vector<std::string> left;  // invoices of slots 1..5 afterwards
    };
    const Case cases[] = {
        {1, {"INV2", "INV3", "INV4", "INV5", ""}},
        {3, {"INV1", "INV2", "INV4", "INV5", ""}},
        {5, {"INV1", "INV2", "INV3", "INV4", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        statement() = Statement{};
        makeStatement(5);
        terminal.type("D" + std::to_string(c.deleted) + "\r");
        Outcome result = run(Screen::Review);
        ASSERT_TRUE(result.waiting);
        EXPECT_EQ(result.at, Screen::Review);
        EXPECT_EQ(statement().lineCount, 4);
        EXPECT_EQ(invoices(statement(), 5), c.left);
        const TransactionLine& emptied = statement().lines[5];
        EXPECT_EQ(emptied.lineDate, "");
        EXPECT_EQ(emptied.lineDescription, "");
        EXPECT_EQ(emptied.lineCharge, 0);
        EXPECT_EQ(emptied.lineCredit, 0);
        EXPECT_EQ(emptied.lineBalance, 0);
        // The review lists the lines in their new order with fresh balances.
        EXPECT_EQ(row(4).substr(0, 19), rowOf({{2, "1"}, {6, "03/01/89"}, {16, c.left[0]}}));
        EXPECT_EQ(row(7).substr(0, 3), " 4 ");
        EXPECT_EQ(row(8), "");
        double total = 0;
        for (int i = 1; i <= 4; ++i) {
            total += statement().lines[i].lineCharge;
        }
        EXPECT_EQ(statement().lines[4].lineBalance, total);
    }
}

TEST_F(DeleteLine, Line36Of36) {
    makeStatement(36);
    terminal.type("D36\r");
    Outcome result = run(Screen::Review);
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(statement().lineCount, 35);
    EXPECT_EQ(statement().lines[35].lineInvoice, "INV35");
    EXPECT_EQ(statement().lines[36].lineInvoice, "");
    EXPECT_EQ(statement().lines[36].lineCharge, 0);
}

TEST_F(DeleteLine, TheOnlyLine) {
    makeStatement(1, 3);
    terminal.type("D1\r");
    Outcome result = run(Screen::Review);
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(statement().lineCount, 0);
    EXPECT_EQ(row(3), rowOf({{24, "Balance Forward"}, {68, "       $3.00"}}));
    EXPECT_EQ(row(4), "");
    EXPECT_EQ(row(23), "");
    EXPECT_EQ(row(25), "E Edit Transact O Edit Other A Add Transact D Del Transact");
}

TEST_F(DeleteLine, PromptOnRow25) {
    makeStatement(2);
    terminal.type("D");
    Outcome result = run(Screen::Review);
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(row(25), kDeletePrompt);
    EXPECT_EQ(app().screen.cursorRow(), 25);
    EXPECT_EQ(app().screen.cursorColumn(), 49);
    EXPECT_EQ(cell(25, 2).fg, kNormal.fg);
}

TEST_F(DeleteLine, Refusals) {
    struct Case {
        std::string typed;
        int beeps;
    };
    const Case cases[] = {
        {"6\r", 1}, {"-1\r", 1}, {"2.5\r", 1}, {"0.5\r", 1}, {"6\r7\r", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        statement() = Statement{};
        makeStatement(5);
        int beepsBefore = terminal.beeps();
        double pausedBefore = terminal.pausedSeconds();
        terminal.type("D" + c.typed);
        Outcome result = run(Screen::Review);
        ASSERT_TRUE(result.waiting);
        EXPECT_EQ(result.at, Screen::DeleteLine);
        EXPECT_EQ(terminal.beeps() - beepsBefore, c.beeps);
        EXPECT_EQ(statement().lineCount, 5);
        EXPECT_EQ(row(25), kDeletePrompt);
        // The review's flash, the prompt's flash and one more for every refusal.
        EXPECT_NEAR(terminal.pausedSeconds() - pausedBefore, 0.1 * (2 + c.beeps), 1e-9);
    }
}

TEST_F(DeleteLine, ZeroIsTheMenu) {
    makeStatement(5);
    terminal.type("D0\r");
    EXPECT_EQ(run(Screen::Review).next, Screen::MainMenu);
    EXPECT_EQ(statement().lineCount, 5);
}

TEST_F(ClearData, Screen) {
    makeStatement(1);
    Outcome result = run(Screen::ClearData);
    ASSERT_TRUE(result.waiting);
    const std::string side = "\xB3";
    auto boxRow = [&](std::string_view text) {
        std::string r(80, ' ');
        r.replace(0, 1, side);
        r.replace(2, text.size(), text);
        r.replace(79, 1, side);
        return r;
    };
    EXPECT_EQ(rowBytes(1), "\xDA" + std::string(78, '\xC4') + "\xBF");
    EXPECT_EQ(rowBytes(2), boxRow(""));
    EXPECT_EQ(rowBytes(3), boxRow("[1] Clear entire statement"));
    EXPECT_EQ(rowBytes(4), boxRow(""));
    EXPECT_EQ(rowBytes(5),
              boxRow("[2] Clear statement, retain name and address, set bal. forward=final bal."));
    EXPECT_EQ(rowBytes(6), boxRow(""));
    EXPECT_EQ(rowBytes(7),
              boxRow("[3] Clear statement, retain name and address, set bal. forward=zero"));
    EXPECT_EQ(rowBytes(8), boxRow(""));
    EXPECT_EQ(rowBytes(9), "\xC0" + std::string(78, '\xC4') + "\xD9");
    EXPECT_EQ(row(10), "");
    EXPECT_EQ(row(11), rowOf({{33, "[Press 1-3]"}}));
    EXPECT_EQ(cell(1, 1).fg, kFrame.fg);
    EXPECT_EQ(cell(3, 3).fg, kNormal.fg);
    for (int r : {3, 5, 7}) {
        EXPECT_EQ(cell(r, 4).fg, kKey.fg);
        EXPECT_EQ(cell(r, 5).fg, kNormal.fg);
    }
    EXPECT_EQ(cell(11, 40).fg, kKey.fg);
    EXPECT_EQ(cell(11, 41).fg, kNormal.fg);
    EXPECT_EQ(cell(11, 42).fg, kKey.fg);
}

TEST_F(ClearData, EscapeChangesNothingAndOtherKeysBeep) {
    makeStatement(2);
    terminal.type("x4");
    terminal.press(keys::kF1);
    terminal.press(kEsc);
    Outcome result = run(Screen::ClearData);
    EXPECT_EQ(result.next, Screen::MainMenu);
    EXPECT_EQ(terminal.beeps(), 3);
    EXPECT_EQ(statement().lineCount, 2);
    EXPECT_EQ(result.next.startAtOnce(), std::nullopt);
}

TEST_F(ClearData, EntireStatementResetsTheProgram) {
    makeStatement(3, 10);
    statement().ownCommentFlag = 1;
    statement().ownComment = "own";
    statement().commentLine = "comment";
    app().setup.colorScheme = "2";
    app().setup.companyName = "Company";
    app().setup.topInchFlag = 1;
    app().errorTrapArmed = true;
    app().inputText = "typed";
    app().inputMaxColumn = 45;
    app().entry.listIndex = 3;
    terminal.type("1");
    Outcome result = run(Screen::ClearData);
    EXPECT_EQ(result.next, Screen::Initialise);
    const Statement& s = statement();
    EXPECT_EQ(s.customerName, "");
    EXPECT_EQ(s.balanceForward, 0);
    EXPECT_EQ(s.lineCount, 0);
    EXPECT_EQ(s.maxLines, 0);
    EXPECT_EQ(s.listMode, "");
    EXPECT_EQ(s.lines[1].lineInvoice, "");
    EXPECT_EQ(s.lines[3].lineCharge, 0);
    EXPECT_EQ(s.ownCommentFlag, 0);
    EXPECT_EQ(s.ownComment, "");
    EXPECT_EQ(s.commentLine, "");
    EXPECT_EQ(result.next.startAtOnce(), std::nullopt);
    EXPECT_EQ(app().setup.colorScheme, "");
    EXPECT_EQ(app().setup.companyName, "");
    EXPECT_EQ(app().setup.topInchFlag, 0);
    EXPECT_EQ(app().colors.normal, ColorPair{});
    EXPECT_EQ(app().colors.frame, ColorPair{});
    EXPECT_FALSE(app().errorTrapArmed);
    EXPECT_EQ(app().inputText, "");
    EXPECT_EQ(app().inputMaxColumn, 77);
    EXPECT_EQ(app().entry.listIndex, 0);

    // With the customer gone, the next New Statement starts with the customer block.
    terminal.type("New");
    result = startEntry();
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(row(17), "Customer's  Name: New");
}

TEST_F(ClearData, CarryTheFinalBalance) {
    struct Case {
        int lines;
        double balanceForward;
        double credit;  // on the last line
        double carried;
        std::string shown;
    };
    const Case cases[] = {
        {2, 220, 0, 250, "     $250.00"},
        {2, 0, 100, -70, "     $-70.00"},
        // A statement without lines closes at its balance forward.
        {0, 42.5, 0, 42.5, "      $42.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.carried);
        statement() = Statement{};
        makeStatement(c.lines, c.balanceForward);
        if (c.lines > 0) {
            statement().lines[c.lines].lineCredit = c.credit;
        }
        statement().lines[1].lineBalance = 999;  // a stale balance is not what is carried
        statement().ownCommentFlag = 1;
        statement().ownComment = "own";
        app().entry.listIndex = 2;
        terminal.type("2");
        Outcome result = run(Screen::ClearData);
        EXPECT_EQ(result.next.screen, Screen::MainMenu);
        const Statement& s = statement();
        EXPECT_EQ(result.next.startAtOnce(), StartEntry{NewStatementMode::CarryBalance});
        EXPECT_EQ(s.balanceForward, c.carried);
        EXPECT_EQ(s.savedBalanceForward, c.carried);
        EXPECT_EQ(s.lineCount, 0);
        EXPECT_EQ(app().entry.listIndex, 0);
        for (int i = 1; i <= kMaxLines; ++i) {
            EXPECT_EQ(s.lines[i].lineInvoice, "");
            EXPECT_EQ(s.lines[i].lineCharge, 0);
            EXPECT_EQ(s.lines[i].lineBalance, 0);
        }
        EXPECT_EQ(s.customerName, "ACME Corp");
        EXPECT_EQ(s.ownCommentFlag, 1);
        EXPECT_EQ(s.ownComment, "own");
        EXPECT_EQ(s.listMode, "L");
        EXPECT_EQ(s.maxLines, 36);

        // The entry the main menu then starts: the carried balance and line 1 at once.
        app().clearScreen();
        result = startEntry(*result.next.startAtOnce());
        ASSERT_TRUE(result.waiting);
        expectEntryHandsOnNoRequest();
        EXPECT_EQ(row(15), "Balance Forward is  " + c.shown);
        EXPECT_EQ(row(17),
                  rowOf({{1, "Enter Date of Transaction (MM/DD/YY):"}, {60, "Line No. 1"}}));
    }
}

TEST_F(ClearData, KeepTheCustomerWithZeroBalance) {
    makeStatement(3, 75);
    statement().ownCommentFlag = 1;
    statement().ownComment = "own";
    terminal.type("3");
    Outcome result = run(Screen::ClearData);
    EXPECT_EQ(result.next.screen, Screen::MainMenu);
    const Statement& s = statement();
    EXPECT_EQ(result.next.startAtOnce(), StartEntry{NewStatementMode::KeepCustomer});
    EXPECT_EQ(s.balanceForward, 0);
    EXPECT_EQ(s.savedBalanceForward, 0);
    EXPECT_EQ(s.lineCount, 0);
    EXPECT_EQ(s.lines[3].lineInvoice, "");
    EXPECT_EQ(s.customerName, "ACME Corp");
    EXPECT_EQ(s.customerCity, "Springfield");
    EXPECT_EQ(s.ownComment, "own");

    // The entry asks for the balance forward; the customer block is not asked again.
    app().clearScreen();
    terminal.type("5\r");
    typeLine("05/01/89", "", "New", "1", "0");
    terminal.type("N");
    result = startEntry(*result.next.startAtOnce());
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(result.at, Screen::NewStatement);
    expectEntryHandsOnNoRequest();
    EXPECT_EQ(s.balanceForward, 5);
    EXPECT_EQ(s.lineCount, 1);
    EXPECT_EQ(s.customerName, "ACME Corp");
    EXPECT_EQ(row(25), "Enter your own comment (Y/N)");
}

}  // namespace
}  // namespace quentaro::testing
