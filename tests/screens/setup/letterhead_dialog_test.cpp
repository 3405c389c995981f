#include <gtest/gtest.h>

#include "setup/setup_screens.h"
#include "setup_fixture.h"
#include "testing/fake_terminal.h"

namespace quentaro {
namespace {

using LetterheadTest = SetupDialogTest;

const char* const kQuestion = "Do you want your company letterhead printed ? (Y/N) ";
const char* const kStyleRow1 =
    "Do you want your company name and address printed in expanded and condensed";
const char* const kStyleRow2 = "characters? (Y/N)  (For dot matrix printers only)";
const char* const kSwitchQuestion[] = {
    "Does your printer use ESC (27) before starting expanded print (Y/N):",
    "Does your printer use ESC (27) before ending expanded print (Y/N):",
    "Does your printer use ESC (27) before starting condensed print (Y/N):",
    "Does your printer use ESC (27) before ending condensed print (Y/N):",
};

// The company lines of a complete walk.
void typeCompanyLines(FakeTerminal& terminal) {
    terminal.type("Acme Billing, Inc.\r");
    terminal.type("12 Main Street\r");
    terminal.type("Springfield, IL 62701\r");
    terminal.type("(217) 555-0199\r");
}

TEST_F(LetterheadTest, FullWalkStoresEveryAnswerAndSaves) {
    terminal.type("y");
    typeCompanyLines(terminal);
    terminal.type("Y");
    terminal.type("y27\r");    // expand start: ESC, 27
    terminal.type("n14\r");    // expand stop
    terminal.type("Y15.5\r");  // condense start: half to even gives 16
    terminal.type("N18\r");    // condense stop
    EXPECT_EQ(letterheadDialog(app), Screen::SetupMenu);

    EXPECT_EQ(terminal.beeps(), 0);
    EXPECT_EQ(terminal.keysLeft(), 0);
    EXPECT_EQ(fileBytes(),
              "\"1\",\"Acme Billing, Inc.\",\"12 Main Street\",\"Springfield, IL 62701\","
              "\"(217) 555-0199\",\"Thank you. We appreciate your business.\",\"\",\"y\",\"\"\r\n"
              "\"\",\"Y\",\"N\",\"Y\",\"N\"\r\n"
              "0,0,0,0,0,27,14,16,18\r\n"
              "0,0,0,0\r\n"
              "\"Old disclaimer one\"\r\n"
              "\"Old disclaimer two\"\r\n"
              "\"\"\r\n"
              "\"\"\r\n");
}

TEST_F(LetterheadTest, LetterheadFlagKeepsItsCaseWhileEscapeFlagsAreUpperCase) {
    terminal.type("y");
    typeCompanyLines(terminal);
    terminal.type("y");
    terminal.type("y1\rn2\ry3\rn4\r");
    EXPECT_EQ(letterheadDialog(app), Screen::SetupMenu);
    EXPECT_EQ(app.setup.letterheadFlag, "y");
    EXPECT_EQ(app.setup.escBeforeExpandStart, "Y");
    EXPECT_EQ(app.setup.escBeforeExpandStop, "N");
    EXPECT_EQ(app.setup.escBeforeCondenseStart, "Y");
    EXPECT_EQ(app.setup.escBeforeCondenseStop, "N");
    EXPECT_EQ(app.setup.expandStartCode, 1);
    EXPECT_EQ(app.setup.expandStopCode, 2);
    EXPECT_EQ(app.setup.condenseStartCode, 3);
    EXPECT_EQ(app.setup.condenseStopCode, 4);
    EXPECT_EQ(fileBytes(), savedBytes());
}

TEST_F(LetterheadTest, QuestionStandsOnRowOneWithTheCursorBelow) {
    EXPECT_THROW(letterheadDialog(app), KeysExhausted);
    EXPECT_EQ(app.screen.rowText(1).substr(0, 53), std::string(kQuestion) + " ");
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(app.screen.cursorRow(), 2);
    EXPECT_EQ(app.screen.cursorColumn(), 1);
    EXPECT_EQ(app.screen.cell(1, 1).fg, 15);
    EXPECT_EQ(app.screen.cell(24, 80).bg, 1);
}

TEST_F(LetterheadTest, AnswerNoSavesAtOnceAndGoesToTheMainMenu) {
    for (const char* key : {"N", "n"}) {
        app.setup = knownSetup();
        terminal.type(key);
        EXPECT_EQ(letterheadDialog(app), Screen::MainMenu);
        SetupRecord expected = knownSetup();
        expected.letterheadFlag = key;
        EXPECT_EQ(fileBytes(), statesetBytes(expected, kKnownComment)) << key;
    }
}

TEST_F(LetterheadTest, WrongKeysBeepWithoutRedrawAndEscapeRestoresTheFlag) {
    terminal.type("x7");
    terminal.press(keys::kF2);
    terminal.press(keys::kEscape);
    EXPECT_EQ(letterheadDialog(app), Screen::MainMenu);
    EXPECT_EQ(terminal.beeps(), 3);
    EXPECT_EQ(app.setup.letterheadFlag, "Y");
    EXPECT_EQ(row(1), "Do you want your company letterhead printed ? (Y/N)");
    expectNothingSaved();
}

TEST_F(LetterheadTest, CompanyPromptsStandOnOddRows) {
    terminal.type("Y");
    terminal.type("Acme\rMain St\rSpringfield\r555");
    EXPECT_THROW(letterheadDialog(app), KeysExhausted);
    EXPECT_EQ(row(1), "Enter your company name: Acme");
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(row(3), "Enter your company street address: Main St");
    EXPECT_EQ(row(5), "Enter your company City, State, and Zip Code: Springfield");
    EXPECT_EQ(row(7), "Enter your company Phone number: 555");
    EXPECT_EQ(app.screen.cursorColumn(), 37);
}

TEST_F(LetterheadTest, EmptyAnswerEmptiesACompanyLine) {
    terminal.type("Y\r\r\r\rN");
    EXPECT_EQ(letterheadDialog(app), Screen::SetupMenu);
    EXPECT_EQ(app.setup.companyName, "");
    EXPECT_EQ(app.setup.companyPhone, "");
}

TEST_F(LetterheadTest, EscapeInACompanyLineKeepsTheLinesBeforeIt) {
    terminal.type("y");
    terminal.type("New Name\rNew Street\rNew Ci");
    terminal.press(keys::kEscape);
    EXPECT_THROW(letterheadDialog(app), Abort);
    EXPECT_EQ(app.setup.letterheadFlag, "y");
    EXPECT_EQ(app.setup.companyName, "New Name");
    EXPECT_EQ(app.setup.companyStreet, "New Street");
    EXPECT_EQ(app.setup.companyCity, "Oldtown, ST 11111");
    EXPECT_EQ(app.setup.companyPhone, "555-0100");
    expectNothingSaved();
}

TEST_F(LetterheadTest, PrintStyleQuestionRedrawsAfterAWrongKey) {
    terminal.type("Y\r\r\r\rq");
    EXPECT_THROW(letterheadDialog(app), KeysExhausted);
    EXPECT_EQ(terminal.beeps(), 1);
    EXPECT_EQ(row(1), kStyleRow1);
    EXPECT_EQ(row(2), kStyleRow2);
    EXPECT_EQ(row(3), "");
    EXPECT_EQ(app.screen.cell(2, 60).bg, 1);
}

TEST_F(LetterheadTest, EscapeAtPrintStyleKeepsEarlierAnswersUnsaved) {
    terminal.type("y");
    typeCompanyLines(terminal);
    terminal.press(keys::kEscape);
    EXPECT_EQ(letterheadDialog(app), Screen::MainMenu);
    EXPECT_EQ(app.setup.companyName, "Acme Billing, Inc.");
    EXPECT_EQ(app.setup.companyPhone, "(217) 555-0199");
    EXPECT_EQ(app.setup.escBeforeExpandStart, "Y");
    EXPECT_EQ(app.setup.expandStartCode, 14);
    expectNothingSaved();
}

TEST_F(LetterheadTest, NoPrintStylesEmptiesFlagsZeroesCodesAndSaves) {
    terminal.type("Y");
    typeCompanyLines(terminal);
    terminal.type("n");
    EXPECT_EQ(letterheadDialog(app), Screen::SetupMenu);
    EXPECT_EQ(app.setup.escBeforeExpandStart, "");
    EXPECT_EQ(app.setup.escBeforeCondenseStop, "");
    EXPECT_EQ(app.setup.expandStartCode, 0);
    EXPECT_EQ(app.setup.condenseStopCode, 0);
    EXPECT_EQ(fileBytes(),
              "\"1\",\"Acme Billing, Inc.\",\"12 Main Street\",\"Springfield, IL 62701\","
              "\"(217) 555-0199\",\"Thank you. We appreciate your business.\",\"\",\"Y\",\"\"\r\n"
              "\"\",\"\",\"\",\"\",\"\"\r\n"
              "0,0,0,0,0,0,0,0,0\r\n"
              "0,0,0,0\r\n"
              "\"Old disclaimer one\"\r\n"
              "\"Old disclaimer two\"\r\n"
              "\"\"\r\n"
              "\"\"\r\n");
}

TEST_F(LetterheadTest, SwitchQuestionAndCodePromptRows) {
    terminal.type("Y\r\r\r\rY");
    terminal.type("y27\rY30");
    EXPECT_THROW(letterheadDialog(app), KeysExhausted);
    EXPECT_EQ(row(1), kSwitchQuestion[1]);
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(row(3), "Enter the decimal code to stop expanded print: 30");
    EXPECT_EQ(app.screen.cursorColumn(), 50);
}

TEST_F(LetterheadTest, EscapeAfterWrongKeysAtASwitchPutsBackTheFirstValue) {
    terminal.type("Y\r\r\r\rY");
    terminal.type("N7\r");  // switch 1 answered
    terminal.type("qz");    // switch 2: two wrong keys, each stored and refused
    terminal.press(keys::kEscape);
    EXPECT_EQ(letterheadDialog(app), Screen::MainMenu);
    EXPECT_EQ(terminal.beeps(), 2);
    EXPECT_EQ(app.setup.escBeforeExpandStart, "N");
    EXPECT_EQ(app.setup.expandStartCode, 7);
    EXPECT_EQ(app.setup.escBeforeExpandStop, "N");
    EXPECT_EQ(app.setup.expandStopCode, 20);
    EXPECT_EQ(row(1), kSwitchQuestion[1]);
    expectNothingSaved();
}

TEST_F(LetterheadTest, EscapeAtTheSecondCodeKeepsItsFlagButNotItsCode) {
    terminal.type("Y\r\r\r\rY");
    terminal.type("n27\r");
    terminal.type("y9");
    terminal.press(keys::kEscape);
    EXPECT_THROW(letterheadDialog(app), Abort);
    EXPECT_EQ(app.setup.escBeforeExpandStart, "N");
    EXPECT_EQ(app.setup.expandStartCode, 27);
    EXPECT_EQ(app.setup.escBeforeExpandStop, "Y");
    EXPECT_EQ(app.setup.expandStopCode, 20);
    EXPECT_EQ(app.setup.escBeforeCondenseStart, "Y");
    EXPECT_EQ(app.setup.condenseStartCode, 15);
    expectNothingSaved();
}

TEST_F(LetterheadTest, CodeTextsBecomeRoundedCodes) {
    struct Case {
        std::string typed;
        std::int16_t code;
    };
    const Case cases[] = {
        {"27", 27},  {"abc", 0},     {"", 0},     {"14.5", 14}, {"15.5", 16},  {" 27", 27},
        {"27x", 27}, {"255.4", 255}, {"-0.4", 0}, {"&H1B", 27}, {"2.7E1", 27}, {"0", 0},
    };
    for (const Case& c : cases) {
        app.setup = knownSetup();
        terminal.type("Y\r\r\r\rY");
        terminal.type("Y" + c.typed + "\r");
        terminal.type("Y1\rY2\rY3\r");
        EXPECT_EQ(letterheadDialog(app), Screen::SetupMenu) << c.typed;
        EXPECT_EQ(app.setup.expandStartCode, c.code) << c.typed;
    }
    EXPECT_EQ(terminal.beeps(), 0);
}

// A code outside 0..255 could never reach the printer as one byte: it is asked again.
TEST_F(LetterheadTest, CodeOutsideOneByteBeepsAndIsAskedAgain) {
    const std::string refused[] = {"256", "255.5", "-1", "-0.6", "40000", "1E300"};
    for (const std::string& typed : refused) {
        app.setup = knownSetup();
        const int beepsBefore = terminal.beeps();
        terminal.type("Y\r\r\r\rY");
        terminal.type("N" + typed + "\r");
        EXPECT_THROW(letterheadDialog(app), KeysExhausted) << typed;
        EXPECT_EQ(terminal.beeps(), beepsBefore + 1) << typed;
        EXPECT_EQ(row(1), kSwitchQuestion[0]) << typed;
        EXPECT_EQ(row(3), "Enter the decimal code to start expanded print:") << typed;
        EXPECT_EQ(app.screen.cursorRow(), 3) << typed;
        EXPECT_EQ(app.setup.escBeforeExpandStart, "N") << typed;
        EXPECT_EQ(app.setup.expandStartCode, 14) << typed;
    }
    terminal.type("Y\r\r\r\rY");
    terminal.type("N300\r255\r");
    terminal.type("Y1\rY2\rY3\r");
    EXPECT_EQ(letterheadDialog(app), Screen::SetupMenu);
    EXPECT_EQ(app.setup.expandStartCode, 255);
    EXPECT_EQ(fileBytes(), savedBytes());
}

}  // namespace
}  // namespace quentaro
