#include <limits>
#include <string>

#include "entry_fixture.h"

namespace quentaro::testing {
namespace {

using Review = EntryTest;

const std::string kBar = "E Edit Transact O Edit Other A Add Transact D Del Transact";
const std::string kHeading = rowOf({{1, "ITEM#"},
                                    {7, "DATE"},
                                    {16, "INVOICE"},
                                    {28, "DESCRIPTION"},
                                    {48, "CHARGES"},
                                    {60, "CREDITS"},
                                    {73, "BALANCE"}});
const std::string kRule(79, '\xCD');

// The row makeStatement gives line i when the balance before it is `before`.
std::string chargeRow(int i, const std::string& charge, const std::string& balance) {
    std::string item = std::to_string(i);
    std::string invoice = "INV" + item;
    std::string description = "Item " + item;
    return rowOf({{2, item},
                  {6, "03/01/89"},
                  {16, invoice},
                  {24, description},
                  {44, charge},
                  {69, balance}});
}

TEST_F(Review, FirstPageLayout) {
    makeStatement(2, 5);
    terminal.type("M");
    Outcome result = run(Screen::Review);
    EXPECT_EQ(result.next, Screen::MainMenu);
    EXPECT_EQ(row(1), kHeading);
    EXPECT_EQ(rowBytes(2), kRule + " ");
    EXPECT_EQ(rowBytes(24), kRule + " ");
    EXPECT_EQ(cell(2, 1).fg, kFrame.fg);
    EXPECT_EQ(cell(1, 1).fg, kNormal.fg);
    EXPECT_EQ(row(3), rowOf({{24, "Balance Forward"}, {68, "       $5.00"}}));
    EXPECT_EQ(row(4), chargeRow(1, "     $10.00", "     $15.00"));
    EXPECT_EQ(row(5), chargeRow(2, "     $20.00", "     $35.00"));
    EXPECT_EQ(row(23), "Please pay last amount in 'Balance' column.");
    EXPECT_EQ(row(25), rowOf({{1, kBar}, {66, "M Menu"}}));
    EXPECT_EQ(statement().balanceForward, 5);
    EXPECT_EQ(statement().savedBalanceForward, 5);
    EXPECT_EQ(app().entry.listIndex, 2);
    EXPECT_FALSE(app().screen.cursorVisible());
    EXPECT_DOUBLE_EQ(terminal.pausedSeconds(), 0.1);
}

TEST_F(Review, CommandBarColours) {
    makeStatement(16);
    run(Screen::Review);
    EXPECT_EQ(row(25), rowOf({{1, kBar}, {66, "N Next Screen"}}));
    for (int column : {1, 17, 30, 45, 66}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(cell(25, column).fg, kKey.fg);
    }
    for (int column : {2, 3, 16, 18, 31, 46, 67, 68, 78}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(cell(25, column).fg, kNormal.fg);
    }
}

// Charge and credit columns: any amount other than 0 is shown, a negative one too.
TEST_F(Review, RowShapes) {
    struct Case {
        double charge;
        double credit;
        std::string expected;
    };
    const Case cases[] = {
        {12.5, 2,
         rowOf({{2, "1"},
                {6, "d"},
                {16, "i"},
                {24, "x"},
                {44, "     $12.50"},
                {56, "      $2.00"},
                {69, "    $110.50"}})},
        {12.5, 0,
         rowOf(
             {{2, "1"}, {6, "d"}, {16, "i"}, {24, "x"}, {44, "     $12.50"}, {69, "    $112.50"}})},
        {0, 2,
         rowOf(
             {{2, "1"}, {6, "d"}, {16, "i"}, {24, "x"}, {56, "      $2.00"}, {69, "     $98.00"}})},
        {0, 0, ""},
        {-5, 0,
         rowOf(
             {{2, "1"}, {6, "d"}, {16, "i"}, {24, "x"}, {44, "     $-5.00"}, {69, "     $95.00"}})},
        {0, -5,
         rowOf(
             {{2, "1"}, {6, "d"}, {16, "i"}, {24, "x"}, {56, "     $-5.00"}, {69, "    $105.00"}})},
        {1234.5, 1000000,
         rowOf({{2, "1"},
                {6, "d"},
                {16, "i"},
                {24, "x"},
                {44, "  $1,234.50"},
                {56, "%1000000"},
                {69, "%-998665.5"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        statement() = Statement{};
        makeStatement(2, 100);
        setLine(1, "d", "i", "x", c.charge, c.credit);
        run(Screen::Review);
        EXPECT_EQ(row(4), c.expected);
        // The next line has its own row whatever the shape of line 1.
        EXPECT_EQ(row(5).substr(0, 3), " 2 ");
    }
}

// A file can bring two charges that the largest double just holds: their running balance is
// beyond the number range and shows in the money picture's overflow form, never as "Inf".
TEST_F(Review, ABalanceBeyondTheNumberRangeShowsTheOverflowForm) {
    makeStatement(3);
    setLine(1, "d", "i", "x", std::numeric_limits<double>::max(), 0);
    setLine(2, "d", "i", "x", std::numeric_limits<double>::max(), 0);
    setLine(3, "d", "i", "x", 0, 5);
    run(Screen::Review);
    const std::string largest = "%1.797693134862316E+308";
    EXPECT_EQ(row(4), rowOf({{2, "1"}, {6, "d"}, {16, "i"}, {24, "x"}, {44, largest}}));
    EXPECT_EQ(row(5), rowOf({{1, largest}}));
    // Too wide for its column, each balance stands on a row of its own.
    EXPECT_EQ(row(7), rowOf({{1, largest}}));
    EXPECT_EQ(row(9), rowOf({{1, largest}}));
    for (int r = 1; r <= 25; ++r) {
        EXPECT_EQ(row(r).find("Inf"), std::string::npos) << r;
        EXPECT_EQ(row(r).find("NaN"), std::string::npos) << r;
    }
}

TEST_F(Review, LongTextsMoveOnToTheNextRow) {
    makeStatement(1);
    setLine(1, "03/01/89", "INV", std::string(25, 'd'), 10, 0);
    run(Screen::Review);
    EXPECT_EQ(row(4), rowOf({{2, "1"}, {6, "03/01/89"}, {16, "INV"}, {24, std::string(25, 'd')}}));
    EXPECT_EQ(row(5), rowOf({{44, "     $10.00"}, {69, "     $10.00"}}));
}

TEST_F(Review, OneLineWithPositiveBalanceHasNoPeriod) {
    makeStatement(1);
    run(Screen::Review);
    EXPECT_EQ(row(23), "Please pay last amount in 'Balance' column");
}

TEST_F(Review, FifteenLinesAreOnePage) {
    for (const std::string& key : {std::string("N"), std::string("m"), kEsc}) {
        SCOPED_TRACE(key);
        statement() = Statement{};
        makeStatement(15);
        terminal.type(key);
        Outcome result = run(Screen::Review);
        EXPECT_EQ(result.next, Screen::MainMenu);
        EXPECT_EQ(row(18), chargeRow(15, "    $150.00", "  $1,200.00"));
        EXPECT_EQ(row(19), "");
        EXPECT_EQ(row(23), "Please pay last amount in 'Balance' column.");
        EXPECT_EQ(row(25), rowOf({{1, kBar}, {66, "M Menu"}}));
    }
}

TEST_F(Review, SixteenLinesTakeTwoPages) {
    for (const std::string& key : {std::string("n"), std::string("M"), kEsc}) {
        SCOPED_TRACE(key);
        statement() = Statement{};
        makeStatement(16, 1);
        Outcome result = run(Screen::Review);
        ASSERT_TRUE(result.waiting);
        EXPECT_EQ(row(4), chargeRow(1, "     $10.00", "     $11.00"));
        EXPECT_EQ(row(18), chargeRow(15, "    $150.00", "  $1,201.00"));
        EXPECT_EQ(row(19), "");
        EXPECT_EQ(row(23), "");
        EXPECT_EQ(row(25), rowOf({{1, kBar}, {66, "N Next Screen"}}));
        EXPECT_EQ(app().entry.listIndex, 15);
        EXPECT_EQ(statement().balanceForward, 1);

        terminal.type(key);
        result = run(Screen::Review);
        ASSERT_TRUE(result.waiting);
        EXPECT_EQ(row(1), kHeading);
        EXPECT_EQ(rowBytes(2), kRule + " ");
        // Line 16 carries no balance forward: the balance of line 15 plus its charge.
        EXPECT_EQ(row(3), chargeRow(16, "    $160.00", "  $1,361.00"));
        EXPECT_EQ(row(4), "");
        EXPECT_EQ(row(23), "Please pay last amount in 'Balance' column.");
        EXPECT_EQ(row(25), rowOf({{1, kBar}, {66, "M Menu"}}));
        EXPECT_EQ(statement().balanceForward, 1);

        // A new run starts again at page 1: the first key pages on, the second leaves.
        terminal.type(key);
        terminal.type(key);
        result = run(Screen::Review);
        EXPECT_EQ(result.next, Screen::MainMenu);
    }
}

TEST_F(Review, ThirtySixLinesTakeThreePages) {
    makeStatement(36);
    terminal.type("NN");
    Outcome result = run(Screen::Review);
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(row(3), chargeRow(31, "    $310.00", "  $4,960.00"));
    EXPECT_EQ(row(8), chargeRow(36, "    $360.00", "  $6,660.00"));
    EXPECT_EQ(row(9), "");
    EXPECT_EQ(app().entry.listIndex, 36);
    EXPECT_EQ(statement().lines[36].lineBalance, 6660);
}

// Each page end chooses the comment from the balance of the page's last line.
TEST_F(Review, CommentIsChosenAtEveryPageEnd) {
    makeStatement(16);
    statement().lines[16].lineCredit = 5000;
    run(Screen::Review);
    EXPECT_EQ(statement().commentLine, "Please pay last amount in 'Balance' column.");
    terminal.type("N");
    run(Screen::Review);
    EXPECT_EQ(statement().commentLine,
              "You have a credit balance shown as the last amount in 'Balance' column.");
    EXPECT_EQ(row(23), statement().commentLine);
}

TEST_F(Review, OtherListModeRunsThePageToLine30) {
    makeStatement(31);
    statement().listMode = "X";
    run(Screen::Review);
    EXPECT_EQ(app().entry.listIndex, 30);
    EXPECT_EQ(row(25), rowOf({{1, kBar}, {66, "N Next Screen"}}));
}

TEST_F(Review, NoLines) {
    makeStatement(0, 7);
    terminal.type("Nm");
    terminal.press(kEsc);
    terminal.type("?");
    Outcome result = run(Screen::Review);
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(terminal.beeps(), 4);
    EXPECT_EQ(row(3), rowOf({{24, "Balance Forward"}, {68, "       $7.00"}}));
    EXPECT_EQ(row(4), "");
    EXPECT_EQ(row(23), "");
    EXPECT_EQ(row(25), kBar);
    EXPECT_EQ(app().entry.listIndex, 1);
}

TEST_F(Review, AddStartsTheLineLoopOnAClearedScreen) {
    makeStatement(2);
    terminal.type("a");
    terminal.type("04/01/89\r\rMore\r5\r0\r");
    terminal.type("N");
    Outcome result = run(Screen::Review);
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(result.at, Screen::Review);
    EXPECT_EQ(app().menuKey, "A");
    EXPECT_EQ(statement().lineCount, 3);
    EXPECT_EQ(statement().lines[3].lineCharge, 5);
    EXPECT_EQ(
        row(6),
        rowOf({{2, "3"}, {6, "04/01/89"}, {24, "More"}, {44, "      $5.00"}, {69, "     $35.00"}}));
}

TEST_F(Review, AddOnAnEmptyStatementStartsAtLine1) {
    makeStatement(0);
    terminal.type("A");
    Outcome result = run(Screen::Review);
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(result.at, Screen::NewStatement);
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(17), rowOf({{1, "Enter Date of Transaction (MM/DD/YY):"}, {60, "Line No. 1"}}));
}

TEST_F(Review, AddUpTo36ThenListIsFull) {
    makeStatement(34);
    terminal.type("A");
    typeLine("d", "", "x", "1", "0");
    terminal.type("Y");
    typeLine("d", "", "x", "1", "0");
    terminal.type("y");
    terminal.type("x");  // any key
    Outcome result = run(Screen::Review);
    EXPECT_EQ(result.next, Screen::MainMenu);
    EXPECT_EQ(statement().lineCount, 36);
    EXPECT_EQ(terminal.beeps(), 1);
    EXPECT_EQ(row(16), "                     List is full! Press any key to continue");
    EXPECT_EQ(row(17), "");
    EXPECT_EQ(row(25), "");
}

TEST_F(Review, AddWith36LinesBeepsAndGoesToTheMenu) {
    makeStatement(36);
    terminal.type("NNA");
    Outcome result = run(Screen::Review);
    EXPECT_EQ(result.next, Screen::MainMenu);
    EXPECT_EQ(terminal.beeps(), 1);
    EXPECT_EQ(statement().lineCount, 36);
}

TEST_F(Review, UnknownKeysBeep) {
    makeStatement(1);
    terminal.type("xZ9 ");
    terminal.press(keys::kUp);
    Outcome result = run(Screen::Review);
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(terminal.beeps(), 5);
}

TEST_F(Review, DeleteKeyOpensTheDeletePrompt) {
    makeStatement(3);
    terminal.type("d");
    Outcome result = run(Screen::Review);
    ASSERT_TRUE(result.waiting);
    EXPECT_EQ(result.at, Screen::DeleteLine);
    EXPECT_EQ(row(25), " Enter Transaction To Delete or [0] for Menu: ?");
}

}  // namespace
}  // namespace quentaro::testing
