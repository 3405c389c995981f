#include <functional>
#include <string>

#include "entry_fixture.h"

namespace quentaro::testing {
namespace {

using Edit = EntryTest;

// rowOf in the 80 bytes of TextScreen::rowText.
std::string bytesOf(std::initializer_list<std::pair<int, std::string_view>> pieces) {
    std::string row = rowOf(pieces);
    row.resize(80, ' ');
    return row;
}

const std::string kSide = "\xBA";
const std::string kItemPrompt = "Enter Item Number to Edit or [0] Menu:";
const std::string kFieldPrompt = "Enter Line Number to Change or [0] Menu:";

TEST_F(Edit, ItemNumberAnswers) {
    struct Case {
        std::string typed;
        bool edits;  // the edit screen follows
        int beeps;
    };
    const Case cases[] = {
        {"2\r", true, 0},   {"1\r", true, 0},    {"0\r", false, 0},      {"\r", false, 0},
        {"-1\r", false, 0}, {"3\r2\r", true, 1}, {"1.5\r0\r", false, 1}, {"1E10\r0\r", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        statement() = Statement{};
        makeStatement(2);
        int beepsBefore = terminal.beeps();
        terminal.type("E");
        terminal.type(c.typed);
        Outcome result = run(Screen::Review);
        EXPECT_EQ(terminal.beeps() - beepsBefore, c.beeps);
        if (c.edits) {
            EXPECT_TRUE(result.waiting);
            EXPECT_EQ(result.at, Screen::Edit);
            EXPECT_EQ(row(1).substr(35, 11), "EDIT SCREEN");
        } else {
            EXPECT_EQ(result.next, Screen::MainMenu);
        }
    }
}

TEST_F(Edit, ItemNumberOutOfRangeClearsRow25AndAsksAgain) {
    makeStatement(2);
    terminal.type("E3\r");
    Outcome result = run(Screen::Review);
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(terminal.beeps(), 1);
    EXPECT_EQ(row(25), kItemPrompt);
    EXPECT_EQ(cell(25, 1).fg, kKey.fg);
    EXPECT_EQ(app().screen.cursorColumn(), 40);
    // The status line was flashed once, before the first prompt.
    EXPECT_DOUBLE_EQ(terminal.pausedSeconds(), 0.2);
}

TEST_F(Edit, ScreenOfALine) {
    makeStatement(2, 5);
    terminal.type("E2\r");
    Outcome result = run(Screen::Review);
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(row(1), rowOf({{36, "EDIT SCREEN"}, {65, "Line No. 2"}}));
    EXPECT_EQ(rowBytes(2), "\xC9" + std::string(77, '\xCD') + "\xBB ");
    EXPECT_EQ(rowBytes(3),
              bytesOf({{1, kSide}, {3, "1) Customer's  Name: ACME Corp"}, {79, kSide}}));
    EXPECT_EQ(rowBytes(4),
              bytesOf({{1, kSide}, {3, "2) Customer Address: 1 Main St"}, {79, kSide}}));
    EXPECT_EQ(rowBytes(5),
              bytesOf({{1, kSide}, {3, "3) City, State, Zip: Springfield"}, {79, kSide}}));
    EXPECT_EQ(rowBytes(6),
              bytesOf({{1, kSide}, {3, "4) Balance Forward       $5.00"}, {79, kSide}}));
    EXPECT_EQ(rowBytes(7),
              bytesOf({{1, kSide}, {3, "5) Date of Transaction 03/01/89"}, {79, kSide}}));
    EXPECT_EQ(rowBytes(8), bytesOf({{1, kSide}, {3, "6) Invoice Number INV2"}, {79, kSide}}));
    EXPECT_EQ(rowBytes(9), bytesOf({{1, kSide}, {3, "7) Description Item 2"}, {79, kSide}}));
    EXPECT_EQ(rowBytes(10), bytesOf({{1, kSide}, {3, "8) Charges        $20.00"}, {79, kSide}}));
    EXPECT_EQ(rowBytes(11), bytesOf({{1, kSide}, {3, "9) Credits         $0.00"}, {79, kSide}}));
    EXPECT_EQ(rowBytes(12),
              bytesOf({{1, kSide},
                       {3, "1O) Comment: Please pay last amount in 'Balance' column."},
                       {79, kSide}}));
    EXPECT_EQ(rowBytes(13), "\xC8" + std::string(77, '\xCD') + "\xBC ");
    EXPECT_EQ(cell(13, 1).fg, kFrame.fg);
    EXPECT_EQ(cell(3, 3).fg, kNormal.fg);
    EXPECT_EQ(row(25), kFieldPrompt);
    EXPECT_EQ(cell(25, 1).fg, kKey.fg);
}

// Texts loaded from a file may hold control codes: each shows its glyph in its own cell.
TEST_F(Edit, ControlCodesOfLoadedTextsShowAsGlyphs) {
    makeStatement(2, 5);
    statement().customerName = "ACME\x0b";
    statement().lines[2].lineInvoice = "I\aN";
    statement().lines[2].lineDescription = "\tItem\r2";
    terminal.type("E2\r");
    Outcome result = run(Screen::Review);
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(row(1), rowOf({{36, "EDIT SCREEN"}, {65, "Line No. 2"}}));
    EXPECT_EQ(rowBytes(3),
              bytesOf({{1, kSide}, {3, "1) Customer's  Name: ACME\x0b"}, {79, kSide}}));
    EXPECT_EQ(rowBytes(8), bytesOf({{1, kSide}, {3, "6) Invoice Number I\aN"}, {79, kSide}}));
    EXPECT_EQ(rowBytes(9), bytesOf({{1, kSide}, {3, "7) Description \tItem\r2"}, {79, kSide}}));
    EXPECT_EQ(terminal.beeps(), 0);
}

TEST_F(Edit, ScreenOfTheCustomerBlock) {
    makeStatement(2, 5);
    terminal.type("O");
    Outcome result = run(Screen::Review);
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(app().currentLine, 0);
    EXPECT_EQ(row(1), rowOf({{36, "EDIT SCREEN"}}));
    EXPECT_EQ(rowBytes(6),
              bytesOf({{1, kSide}, {3, "4) Balance Forward       $5.00"}, {79, kSide}}));
    for (int r = 7; r <= 11; ++r) {
        EXPECT_EQ(rowBytes(r), bytesOf({{1, kSide}, {79, kSide}}));
    }
    EXPECT_EQ(rowBytes(12).substr(0, 15), kSide + " 1O) Comment: ");
}

// The credit-balance comment does not fit after the label: it goes to row 13, under the frame.
TEST_F(Edit, LongCommentIsHiddenByTheFrame) {
    makeStatement(1);
    statement().lines[1].lineCredit = 100;
    terminal.type("O");
    run(Screen::Review);
    EXPECT_EQ(rowBytes(12), bytesOf({{1, kSide}, {3, "1O) Comment:"}, {79, kSide}}));
    EXPECT_EQ(rowBytes(13), "\xC8" + std::string(77, '\xCD') + "\xBC ");
    EXPECT_EQ(row(14), "");
}

TEST_F(Edit, EveryFieldStoresItsValue) {
    using Check = std::function<void(const Statement&)>;
    struct Case {
        std::string keys;  // at the field prompt
        Check check;
    };
    const std::string long60(60, 'z');
    const Case cases[] = {
        {"1\rNew Name\r", [](const Statement& s) { EXPECT_EQ(s.customerName, "New Name"); }},
        {"1\r" + long60 + "\r",
         [](const Statement& s) { EXPECT_EQ(s.customerName, std::string(54, 'z')); }},
        {"2\rNew Street\r", [](const Statement& s) { EXPECT_EQ(s.customerStreet, "New Street"); }},
        {"3\r" + long60 + "\r",
         [](const Statement& s) { EXPECT_EQ(s.customerCity, std::string(54, 'z')); }},
        {"4\r-12.5\r",
         [](const Statement& s) {
             EXPECT_EQ(s.balanceForward, -12.5);
             EXPECT_EQ(s.savedBalanceForward, -12.5);
         }},
        {"5\r04/01/1989\r", [](const Statement& s) { EXPECT_EQ(s.lines[2].lineDate, "04/01/19"); }},
        {"6\r123456789\r",
         [](const Statement& s) { EXPECT_EQ(s.lines[2].lineInvoice, "1234567"); }},
        {"7\rA description too lon\r",
         [](const Statement& s) { EXPECT_EQ(s.lines[2].lineDescription, "A description too l"); }},
        {"8\r-5\r", [](const Statement& s) { EXPECT_EQ(s.lines[2].lineCharge, -5); }},
        {"9\r1,250\r1250\r", [](const Statement& s) { EXPECT_EQ(s.lines[2].lineCredit, 1250); }},
        {"10\rYMy comment\r",
         [](const Statement& s) {
             EXPECT_EQ(s.ownCommentFlag, 1);
             EXPECT_EQ(s.ownComment, "My comment");
         }},
        {"10\rN",
         [](const Statement& s) {
             EXPECT_EQ(s.ownCommentFlag, 0);
             EXPECT_EQ(s.ownComment, "old comment");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        statement() = Statement{};
        makeStatement(2);
        statement().ownCommentFlag = 1;
        statement().ownComment = "old comment";
        terminal.type("E2\r");
        terminal.type(c.keys);
        Outcome result = run(Screen::Review);
        ASSERT_TRUE(result.waiting);
        EXPECT_EQ(result.at, Screen::Review);
        EXPECT_EQ(row(1).substr(0, 5), "ITEM#");
        EXPECT_EQ(app().inputMaxColumn, 77);
        c.check(statement());
    }
}

// The amount fields take any sign, but a text that is no plain number ("$5", "1,250") beeps,
// blanks the row and asks again; nothing is stored.
TEST_F(Edit, AnAmountThatIsNoPlainNumberIsAskedAgain) {
    struct Case {
        const char* field;
        const char* prompt;
    };
    const Case cases[] = {
        {"4", "4. Balance Forward $"},
        {"8", "8. Enter Charge $"},
        {"9", "9. Enter Credit $"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        statement() = Statement{};
        makeStatement(2);
        const Statement before = statement();
        const int beepsBefore = terminal.beeps();
        terminal.type(std::string("E2\r") + c.field + "\r$5\r1,250\r");
        Outcome result = run(Screen::Review);
        ASSERT_TRUE(result.waiting);
        EXPECT_EQ(result.at, Screen::Edit);
        EXPECT_EQ(row(16), c.prompt);
        EXPECT_EQ(terminal.beeps() - beepsBefore, 2);
        EXPECT_EQ(statement().balanceForward, before.balanceForward);
        EXPECT_EQ(statement().lines[2].lineCharge, before.lines[2].lineCharge);
        EXPECT_EQ(statement().lines[2].lineCredit, before.lines[2].lineCredit);
    }
}

// A number the reading rules read as 0 though it is not a zero, and an amount that would take
// a running balance beyond the number range, are refused the same way.
TEST_F(Edit, AnAmountThatReadsAsZeroOrOverflowsABalanceIsAskedAgain) {
    const std::string large = "9.5E307";  // twice is beyond the range
    struct Case {
        const char* field;
        std::string overflowing;
    };
    const Case cases[] = {{"4", large}, {"8", large}, {"9", "-" + large}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        statement() = Statement{};
        makeStatement(2);
        statement().lines[1].lineCharge = 9.5e307;
        const Statement before = statement();
        const int beepsBefore = terminal.beeps();
        terminal.type(std::string("E2\r") + c.field + "\r1e400\r12345678901234567890123456\r" +
                      c.overflowing + "\r");
        Outcome result = run(Screen::Review);
        ASSERT_TRUE(result.waiting);
        EXPECT_EQ(result.at, Screen::Edit);
        EXPECT_EQ(terminal.beeps() - beepsBefore, 3);
        EXPECT_EQ(statement().balanceForward, before.balanceForward);
        EXPECT_EQ(statement().savedBalanceForward, before.balanceForward);
        EXPECT_EQ(statement().lines[2].lineCharge, before.lines[2].lineCharge);
        EXPECT_EQ(statement().lines[2].lineCredit, before.lines[2].lineCredit);
    }
}

TEST_F(Edit, FieldPromptsAndTheirPlaces) {
    struct Case {
        std::string field;
        int row;
        std::string text;
        int cursorColumn;
        int maxColumn;
    };
    const Case cases[] = {
        {"1", 17, "1. Customer's  Name:", 22, 77},
        {"2", 17, "2. Customer Address:", 22, 77},
        {"3", 17, "3. City, State, Zip:", 22, 77},
        {"4", 16, "4. Balance Forward $", 22, 77},
        {"5", 16, "5. Enter Date of Transaction (MM/DD/YY):", 42, 51},
        {"6", 16, "6. Enter New Invoice Number:", 30, 38},
        {"7", 20, "Transaction Description", 25, 45},
        {"8", 16, "8. Enter Charge $", 19, 77},
        {"9", 16, "9. Enter Credit $", 19, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        statement() = Statement{};
        makeStatement(2);
        app().inputMaxColumn = 77;  // as the main menu leaves it
        terminal.type("E2\r" + c.field + "\r");
        Outcome result = run(Screen::Review);
        ASSERT_TRUE(result.waiting);
        EXPECT_EQ(row(c.row), c.text);
        EXPECT_EQ(app().screen.cursorRow(), c.row);
        EXPECT_EQ(app().screen.cursorColumn(), c.cursorColumn);
        EXPECT_EQ(app().inputMaxColumn, c.maxColumn);
        EXPECT_EQ(row(25), "");
        if (c.field == "1") {
            EXPECT_EQ(rowBytes(16).substr(21, 42), "\xDA" + std::string(40, '\xC4') + "\xBF");
        }
        if (c.field == "7") {
            EXPECT_EQ(rowBytes(19).substr(24, 19), "\xDA" + std::string(17, '\xC4') + "\xBF");
        }
    }
}

TEST_F(Edit, FieldNumberRefusals) {
    struct Case {
        std::string keys;
        bool customerOnly;
        int beeps;
    };
    const Case cases[] = {
        {"11\r", false, 1}, {"-1\r", false, 1}, {"10.5\r", false, 1},   {"5\r", true, 1},
        {"7\r", true, 1},   {"9\r", true, 1},   {"5\r6\r8\r", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        statement() = Statement{};
        makeStatement(2);
        int beepsBefore = terminal.beeps();
        terminal.type(c.customerOnly ? "O" : "E2\r");
        terminal.type(c.keys);
        Outcome result = run(Screen::Review);
        ASSERT_TRUE(result.waiting);
        EXPECT_EQ(result.at, Screen::Edit);
        EXPECT_EQ(terminal.beeps() - beepsBefore, c.beeps);
        EXPECT_EQ(row(25), kFieldPrompt);
        EXPECT_EQ(row(1).substr(35, 11), "EDIT SCREEN");
    }
}

TEST_F(Edit, FieldNumberWithAFractionReturnsToTheReviewUnchanged) {
    makeStatement(2);
    terminal.type("E2\r2.5\r");
    Outcome result = run(Screen::Review);
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(result.at, Screen::Review);
    EXPECT_EQ(terminal.beeps(), 0);
    EXPECT_EQ(statement().customerStreet, "1 Main St");
}

TEST_F(Edit, ZeroAtTheFieldPromptIsTheMenu) {
    makeStatement(2);
    terminal.type("O0\r");
    EXPECT_EQ(run(Screen::Review).next, Screen::MainMenu);
}

TEST_F(Edit, EscapeWhileTypingKeepsTheOldValue) {
    makeStatement(2);
    terminal.type("E1\r8\r99");
    terminal.press(kEsc);
    Outcome result = run(Screen::Review);
    EXPECT_EQ(result.next, Screen::MainMenu);
    EXPECT_EQ(statement().lines[1].lineCharge, 10);
}

// A negative amount stays visible on the review and counts in the balances.
TEST_F(Edit, NegativeAmountsOnTheReview) {
    makeStatement(2);
    terminal.type("O4\r-40\r");
    terminal.type("E2\r8\r-5\r");
    Outcome result = run(Screen::Review);
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(row(3), rowOf({{24, "Balance Forward"}, {68, "     $-40.00"}}));
    EXPECT_EQ(row(4), rowOf({{2, "1"},
                             {6, "03/01/89"},
                             {16, "INV1"},
                             {24, "Item 1"},
                             {44, "     $10.00"},
                             {69, "    $-30.00"}}));
    EXPECT_EQ(row(5), rowOf({{2, "2"},
                             {6, "03/01/89"},
                             {16, "INV2"},
                             {24, "Item 2"},
                             {44, "     $-5.00"},
                             {69, "    $-35.00"}}));
    EXPECT_EQ(row(23), "You have a credit balance shown as the last amount in 'Balance' column.");
}

}  // namespace
}  // namespace quentaro::testing
