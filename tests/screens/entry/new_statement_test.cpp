#include <string>

#include "entry_fixture.h"
#include "testing/fake_terminal.h"

namespace quentaro::testing {
namespace {

using NewStatement = EntryTest;

const std::string kCustomerFrame = "\xDA" + std::string(40, '\xC4') + "\xBF";

TEST_F(NewStatement, WholeStatementTypedAndReviewed) {
    terminal.type("ACME Corp\rOne Main Street\rSpringfield, IL 62701\r100\r");
    typeLine("03/01/89", "1234", "Widgets", "250.50", "0");
    terminal.type("y");
    typeLine("03/05/89", "", "Payment", "", "300");
    terminal.type("n");  // no further line
    terminal.type("N");  // no own comment
    Outcome result = startEntry();
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(result.at, Screen::Review);

    const Statement& s = statement();
    EXPECT_EQ(s.customerName, "ACME Corp");
    EXPECT_EQ(s.customerStreet, "One Main Street");
    EXPECT_EQ(s.customerCity, "Springfield, IL 62701");
    EXPECT_EQ(s.balanceForward, 100);
    EXPECT_EQ(s.savedBalanceForward, 100);
    EXPECT_EQ(s.listMode, "L");
    EXPECT_EQ(s.maxLines, 36);
    EXPECT_EQ(s.lineCount, 2);
    EXPECT_EQ(s.lines[1].lineDate, "03/01/89");
    EXPECT_EQ(s.lines[1].lineInvoice, "1234");
    EXPECT_EQ(s.lines[1].lineDescription, "Widgets");
    EXPECT_EQ(s.lines[1].lineCharge, 250.5);
    EXPECT_EQ(s.lines[1].lineCredit, 0);
    EXPECT_EQ(s.lines[2].lineInvoice, "");
    EXPECT_EQ(s.lines[2].lineCharge, 0);
    EXPECT_EQ(s.lines[2].lineCredit, 300);
    EXPECT_EQ(s.ownCommentFlag, 0);
    EXPECT_EQ(terminal.beeps(), 0);

    EXPECT_EQ(row(1), rowOf({{1, "ITEM#"},
                             {7, "DATE"},
                             {16, "INVOICE"},
                             {28, "DESCRIPTION"},
                             {48, "CHARGES"},
                             {60, "CREDITS"},
                             {73, "BALANCE"}}));
    EXPECT_EQ(row(3), rowOf({{24, "Balance Forward"}, {68, "     $100.00"}}));
    EXPECT_EQ(row(4), rowOf({{2, "1"},
                             {6, "03/01/89"},
                             {16, "1234"},
                             {24, "Widgets"},
                             {44, "    $250.50"},
                             {69, "    $350.50"}}));
    EXPECT_EQ(row(5), rowOf({{2, "2"},
                             {6, "03/05/89"},
                             {24, "Payment"},
                             {56, "    $300.00"},
                             {69, "     $50.50"}}));
    EXPECT_EQ(row(6), "");
    EXPECT_EQ(row(23), "Please pay last amount in 'Balance' column.");
    EXPECT_EQ(row(25), rowOf({{1, "E Edit Transact O Edit Other A Add Transact D Del Transact"},
                              {66, "M Menu"}}));
    EXPECT_EQ(s.lines[2].lineBalance, 50.5);
    EXPECT_EQ(s.commentLine, "Please pay last amount in 'Balance' column.");
}

TEST_F(NewStatement, CustomerBlockPromptsUnderTheMenu) {
    app().writeAt(5, 1, "menu text");
    terminal.type("ACME\rStreet\r");
    Outcome result = startEntry();
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(row(5), "menu text");
    EXPECT_EQ(rowBytes(16).substr(18, 42), kCustomerFrame);
    EXPECT_EQ(row(17), "Customer's  Name: ACME");
    EXPECT_EQ(rowBytes(18).substr(18, 42), kCustomerFrame);
    EXPECT_EQ(row(19), "Customer Address: Street");
    EXPECT_EQ(rowBytes(20).substr(0, 60), std::string(18, ' ') + kCustomerFrame);
    EXPECT_EQ(row(21), "City, State, Zip:");
    EXPECT_EQ(app().screen.cursorRow(), 21);
    EXPECT_EQ(app().screen.cursorColumn(), 19);
    EXPECT_EQ(app().inputMaxColumn, 74);
}

TEST_F(NewStatement, LinePromptsAndTheirPlaces) {
    terminal.type("A\rB\rC\r5\r");
    terminal.type("03/01/89\r77\rWidgets\r12\r");
    Outcome result = startEntry();
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(row(16), "");
    EXPECT_EQ(row(17),
              rowOf({{1, "Enter Date of Transaction (MM/DD/YY): 03/01/89"}, {60, "Line No. 1"}}));
    EXPECT_EQ(row(18), "Enter Invoice No. or [ENTER] only if none: 77");
    EXPECT_EQ(rowBytes(19).substr(24, 19), "\xDA" + std::string(17, '\xC4') + "\xBF");
    EXPECT_EQ(row(20), "Transaction Description Widgets");
    EXPECT_EQ(row(21), "Enter Charges / Debits $ 12");
    EXPECT_EQ(row(22), "Enter Credits/Payments $");
    EXPECT_EQ(app().screen.cursorColumn(), 26);
    EXPECT_EQ(app().inputMaxColumn, 77);
    EXPECT_EQ(statement().lineCount, 1);
    EXPECT_EQ(statement().lines[1].lineCharge, 12);
}

TEST_F(NewStatement, AddAnotherQuestionOnRow25) {
    terminal.type("A\rB\rC\r0\r");
    typeLine("1", "2", "3", "4", "5");
    terminal.type("x");
    terminal.press(keys::kF1);
    Outcome result = startEntry();
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(row(25), "Add Another Transaction (Y/N)");
    EXPECT_EQ(terminal.beeps(), 2);
    EXPECT_EQ(statement().lineCount, 1);
}

// Each field keeps only what fits before its column limit; every refused key beeps.
TEST_F(NewStatement, FieldsKeepTheirLongestText) {
    const std::string name60(60, 'n');
    terminal.type(name60 + "\r" + name60 + "\r" + name60 + "\r0\r");
    typeLine("03/01/1989", "123456789", "A description too lon", "1", "2");
    terminal.type("N");
    terminal.press(kEsc);
    startEntry();
    const Statement& s = statement();
    EXPECT_EQ(s.customerName, std::string(54, 'n'));
    EXPECT_EQ(s.customerStreet, std::string(54, 'n'));
    EXPECT_EQ(s.customerCity, std::string(54, 'n'));
    EXPECT_EQ(s.lines[1].lineDate, "03/01/19");
    EXPECT_EQ(s.lines[1].lineInvoice, "1234567");
    EXPECT_EQ(s.lines[1].lineDescription, "A description too l");
    // Every second key past the limit is dropped with the beep.
    EXPECT_EQ(terminal.beeps(), 3 * 3 + 1 + 1 + 1);
}

// Balance forward, charge and credit: a plain number (blanks around it allowed) or nothing is
// stored; any other text beeps and the question is asked again. Each case is typed at all three
// prompts, a refused one followed by 5.
TEST_F(NewStatement, AmountsArePlainNumbers) {
    struct Case {
        const char* typed;
        bool refused;
        double stored;
    };
    const Case cases[] = {
        {"$100", true, 5},
        {"1,250.00", true, 5},
        {"12abc", true, 5},
        {"5E", true, 5},
        {"1 2", true, 5},
        {"  7", false, 7},
        {"7 ", false, 7},
        {"", false, 0},
        {"1.5E2", false, 150},
        {"&H10", false, 16},
        // Numbers the reading rules read as 0 though they are not a zero.
        {"1e400", true, 5},
        {"12345678901234567890123456", true, 5},
        {"1E-400", true, 5},
        {"0E400", false, 0},
        // Saved, its 16 digits (1.797693134862316E+308) would read back as 0.
        {"1.7976931348623157E308", true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        statement() = Statement{};
        const int beepsBefore = terminal.beeps();
        const std::string answer = std::string(c.typed) + (c.refused ? "\r5" : "");
        terminal.type("A\rB\rC\r" + answer + "\r");
        typeLine("d", "i", "x", answer, answer);
        startEntry();
        EXPECT_EQ(terminal.beeps() - beepsBefore, c.refused ? 3 : 0);
        EXPECT_EQ(statement().balanceForward, c.stored);
        EXPECT_EQ(statement().lines[1].lineCharge, c.stored);
        EXPECT_EQ(statement().lines[1].lineCredit, c.stored);
    }
}

TEST_F(NewStatement, ARefusedAmountBlanksItsRowAndAsksAgain) {
    terminal.type("A\rB\rC\r$100\r");
    Outcome result = startEntry();
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(row(16), "Enter Balance Forward $");
    EXPECT_EQ(terminal.beeps(), 1);
    EXPECT_EQ(statement().balanceForward, 0);

    statement() = Statement{};
    terminal.type("A\rB\rC\r0\rd\ri\rx\r1,250.00\r");
    result = startEntry();
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(row(21), "Enter Charges / Debits $");
    EXPECT_EQ(row(22), "");
    EXPECT_EQ(terminal.beeps(), 2);
}

// A charge or credit that would take the running balance beyond the number range beeps and
// is asked again; the line keeps the amount typed next.
TEST_F(NewStatement, AnAmountThatWouldMakeTheBalanceInfiniteIsAskedAgain) {
    const std::string large = "9.5E307";  // twice is beyond the range
    terminal.type("A\rB\rC\r0\r");
    typeLine("d", "i", "x", large, "");
    terminal.type("Y");
    typeLine("d", "i", "x", large + "\r5", "1");
    terminal.type("N");
    startEntry();
    EXPECT_EQ(terminal.beeps(), 1);
    EXPECT_EQ(statement().lines[1].lineCharge, 9.5e307);
    EXPECT_EQ(statement().lines[2].lineCharge, 5);
    EXPECT_EQ(statement().lines[2].lineCredit, 1);
    EXPECT_EQ(row(25), rowOf({{1, "Enter your own comment (Y/N)"}}));
}

TEST_F(NewStatement, NegativeBalanceForwardIsAskedAgainWithoutBeep) {
    terminal.type("A\rB\rC\r-5\r");
    Outcome result = startEntry();
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(row(16), "Enter Balance Forward $");
    EXPECT_EQ(terminal.beeps(), 0);
    EXPECT_EQ(statement().balanceForward, 0);

    statement() = Statement{};
    terminal.type("A\rB\rC\r-5\r42\r");
    startEntry();
    EXPECT_EQ(statement().balanceForward, 42);
    EXPECT_EQ(statement().savedBalanceForward, 42);
    EXPECT_EQ(terminal.beeps(), 0);
    EXPECT_EQ(row(17), rowOf({{1, "Enter Date of Transaction (MM/DD/YY):"}, {60, "Line No. 1"}}));
}

TEST_F(NewStatement, NegativeChargeOrCreditBeepsAndAsksAgain) {
    terminal.type("A\rB\rC\r0\rd\ri\rx\r-3\r");
    Outcome result = startEntry();
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(row(21), "Enter Charges / Debits $");
    EXPECT_EQ(terminal.beeps(), 1);

    statement() = Statement{};
    terminal.type("A\rB\rC\r0\rd\ri\rx\r-3\r3\r-4\r4\rN");
    result = startEntry();
    EXPECT_EQ(terminal.beeps(), 3);
    EXPECT_EQ(statement().lines[1].lineCharge, 3);
    EXPECT_EQ(statement().lines[1].lineCredit, 4);
    EXPECT_EQ(row(25), rowOf({{1, "Enter your own comment (Y/N)"}}));
}

TEST_F(NewStatement, EscapeAtAddAnotherKeepsTheLine) {
    terminal.type("A\rB\rC\r0\r");
    typeLine("d", "i", "x", "1", "2");
    terminal.press(kEsc);
    Outcome result = startEntry();
    EXPECT_FALSE(result.waiting);
    EXPECT_EQ(result.next, Screen::MainMenu);
    EXPECT_EQ(statement().lineCount, 1);
    EXPECT_EQ(statement().lines[1].lineCredit, 2);
}

// A new statement typed over an older one: a line left with Escape half-typed starts from an
// empty slot, so the older amounts do not show through.
TEST_F(NewStatement, EscapeHalfTypedLineCarriesNoOlderAmount) {
    makeStatement(5);
    statement().lines[4].lineCredit = 99;
    statement().customerName.clear();
    statement().customerStreet.clear();
    statement().customerCity.clear();
    terminal.type("New\rCustomer\rTown\r0\r");
    for (int i = 1; i <= 3; ++i) {
        typeLine("04/01/89", "", "Line", "1", "0");
        terminal.type("Y");
    }
    terminal.type("04/04/89\r9\rHalf typed\r8\r");
    terminal.press(kEsc);
    Outcome result = startEntry();
    EXPECT_EQ(result.next, Screen::MainMenu);
    const Statement& s = statement();
    EXPECT_EQ(s.lineCount, 4);
    EXPECT_EQ(s.lines[4].lineDate, "04/04/89");
    EXPECT_EQ(s.lines[4].lineInvoice, "9");
    EXPECT_EQ(s.lines[4].lineDescription, "Half typed");
    EXPECT_EQ(s.lines[4].lineCharge, 8);
    EXPECT_EQ(s.lines[4].lineCredit, 0);
    // Slot 5 is above lineCount and left as it was.
    EXPECT_EQ(s.lines[5].lineCharge, 50);
}

TEST_F(NewStatement, EscapeInTheCustomerBlockKeepsWhatWasTyped) {
    terminal.type("ACME\rStr");
    terminal.press(kEsc);
    Outcome result = startEntry();
    EXPECT_EQ(result.next, Screen::MainMenu);
    EXPECT_EQ(statement().customerName, "ACME");
    EXPECT_EQ(statement().customerStreet, "");
}

void typeLines(FakeTerminal& terminal, int n) {
    for (int i = 1; i <= n; ++i) {
        for (const char* field : {"03/01/89\r", "\r", "Item\r", "1\r", "0\r"}) {
            terminal.type(field);
        }
        terminal.type(i < n ? "Y" : "");
    }
}

TEST_F(NewStatement, YesAfterLine36BeepsAndAsksForTheComment) {
    terminal.type("A\rB\rC\r0\r");
    typeLines(terminal, 36);
    terminal.type("Y");  // the list is full
    terminal.type("N");  // own comment
    Outcome result = startEntry();
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(result.at, Screen::Review);
    EXPECT_EQ(statement().lineCount, 36);
    EXPECT_EQ(terminal.beeps(), 1);
    EXPECT_EQ(row(4).substr(0, 3), " 1 ");
}

TEST_F(NewStatement, OwnComment) {
    struct Case {
        std::string keys;
        int flag;
        std::string comment;
        int beeps;
    };
    const Case cases[] = {
        {"Y"
         "Thanks for the order\r",
         1, "Thanks for the order", 0},
        {"y"
         "\r",
         0, "", 0},
        {"n", 0, "kept", 0},
        {"xY"
         "Pay soon\r",
         1, "Pay soon", 1},
        {kEsc, 1, "kept", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        statement() = Statement{};
        statement().ownCommentFlag = 1;
        statement().ownComment = "kept";
        int beepsBefore = terminal.beeps();
        terminal.type("A\rB\rC\r0\r");
        typeLine("d", "i", "x", "1", "0");
        terminal.type("N");
        terminal.type(c.keys);
        Outcome result = startEntry();
        EXPECT_EQ(result.at, Screen::Review);
        EXPECT_EQ(statement().ownCommentFlag, c.flag);
        EXPECT_EQ(statement().ownComment, c.comment);
        EXPECT_EQ(terminal.beeps() - beepsBefore, c.beeps);
    }
    EXPECT_EQ(row(23), "kept");
}

TEST_F(NewStatement, OwnCommentQuestionAndPrompt) {
    terminal.type("A\rB\rC\r0\r");
    typeLine("d", "i", "x", "1", "0");
    terminal.type("N");
    Outcome result = startEntry();
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(row(25), "Enter your own comment (Y/N)");
    EXPECT_EQ(cell(25, 24).fg, kNormal.fg);
    EXPECT_EQ(cell(25, 25).fg, kKey.fg);
    EXPECT_EQ(cell(25, 26).fg, kNormal.fg);
    EXPECT_EQ(cell(25, 27).fg, kKey.fg);

    statement() = Statement{};
    terminal.type("A\rB\rC\r0\r");
    typeLine("d", "i", "x", "1", "0");
    terminal.type("NY");
    startEntry();
    EXPECT_EQ(row(16), "Enter Comment:");
    EXPECT_EQ(row(25), "");
    EXPECT_EQ(app().screen.cursorRow(), 17);
    EXPECT_EQ(app().screen.cursorColumn(), 1);
}

TEST_F(NewStatement, OwnCommentKeeps75Characters) {
    terminal.type("A\rB\rC\r0\r");
    typeLine("d", "i", "x", "1", "0");
    terminal.type("NY" + std::string(79, 'c') + "\r");
    startEntry();
    EXPECT_EQ(statement().ownComment, std::string(75, 'c'));
}

// Clear option 2 starts the entry carrying the balance: it on row 15 and line 1 at once.
TEST_F(NewStatement, ModeOneShowsTheCarriedBalanceAndAsksForLine1) {
    makeStatement(0, 250);
    Outcome result = startEntry(StartEntry{NewStatementMode::CarryBalance});
    ASSERT_TRUE(result.waiting);
    expectEntryHandsOnNoRequest();
    EXPECT_EQ(row(15), std::string("Balance Forward is  ") + "     $250.00");
    EXPECT_EQ(row(17), rowOf({{1, "Enter Date of Transaction (MM/DD/YY):"}, {60, "Line No. 1"}}));
    EXPECT_EQ(statement().customerName, "ACME Corp");
    EXPECT_EQ(statement().balanceForward, 250);
}

// Clear option 3 starts it keeping the customer: the balance forward is asked.
TEST_F(NewStatement, ModeTwoAsksForTheBalanceForward) {
    makeStatement(0, 0);
    terminal.type("12.5\r");
    Outcome result = startEntry(StartEntry{NewStatementMode::KeepCustomer});
    ASSERT_TRUE(result.waiting);
    expectEntryHandsOnNoRequest();
    EXPECT_EQ(statement().customerName, "ACME Corp");
    EXPECT_EQ(statement().balanceForward, 12.5);
    EXPECT_EQ(row(16), "");
    EXPECT_EQ(row(17), rowOf({{1, "Enter Date of Transaction (MM/DD/YY):"}, {60, "Line No. 1"}}));
}

TEST_F(NewStatement, PromptsUseThePairInForce) {
    app().setColor(kSelect);
    Outcome result = startEntry();
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(cell(17, 1).fg, kSelect.fg);
    EXPECT_EQ(cell(17, 1).bg, kSelect.bg);
    EXPECT_EQ(cell(25, 1).bg, kSelect.bg);
}

}  // namespace
}  // namespace quentaro::testing
