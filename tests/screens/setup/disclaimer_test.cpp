#include <gtest/gtest.h>

#include "setup/setup_screens.h"
#include "setup_fixture.h"
#include "testing/fake_terminal.h"

namespace quentaro {
namespace {

using DisclaimerTest = SetupDialogTest;
using TopOfFormTest = SetupDialogTest;

const char* const kLinePrompt[] = {
    "Enter line 1 of 4 for disclaimer or [ENTER] for none:",
    "Enter line 2 of 4 for disclaimer or [ENTER] for none:",
    "Enter line 3 of 4 for disclaimer or [ENTER] for none:",
    "Enter line 4 of 4 for disclaimer or [ENTER] for none:",
};
const char* const kMarker = "\x10";  // the input marker, CP437 16
const char* const kRule = "--------------------------------------------------------";

TEST_F(DisclaimerTest, FirstScreenShowsTheCurrentDisclaimer) {
    app.setup.disclaimer4 = "Line four";
    terminal.press(keys::kEscape);
    EXPECT_EQ(disclaimerEditor(app), Screen::SetupMenu);
    const char* const expected[] = {
        "Your current statement at the bottom of form reads:",
        "",
        "Old disclaimer one",
        "Old disclaimer two",
        "",
        "Line four",
        "",
        "DISCLAIMER STATEMENT",
        kRule,
        "Press [N] to type new disclaimer",
        "Press [D] to delete existing disclaimer",
        "Press [ESC] if existing disclaimer is ok",
        "",
    };
    for (int r = 1; r <= 13; ++r) {
        EXPECT_EQ(row(r), expected[r - 1]) << "row " << r;
    }
    EXPECT_EQ(app.screen.cell(20, 40).bg, 1);
    EXPECT_EQ(app.setup.disclaimer1, "Old disclaimer one");
    expectNothingSaved();
}

// Lines from a file may hold control codes: a form feed shows its glyph instead of clearing
// the screen, a code 11 instead of writing over row 1.
TEST_F(DisclaimerTest, ControlCodesInTheStoredLinesShowAsGlyphs) {
    app.setup.disclaimer1 = "Due\x0cnow";
    app.setup.disclaimer2 = "\x0b\a";
    terminal.press(keys::kEscape);
    EXPECT_EQ(disclaimerEditor(app), Screen::SetupMenu);
    EXPECT_EQ(row(1), "Your current statement at the bottom of form reads:");
    EXPECT_EQ(row(3), "Due♀now");
    EXPECT_EQ(row(4), "♂•");
    EXPECT_EQ(row(8), "DISCLAIMER STATEMENT");
    EXPECT_EQ(terminal.beeps(), 0);
}

// Only line 1 counts: lines 2 to 4 alone are no disclaimer.
TEST_F(DisclaimerTest, FirstScreenWithoutLineOneOffersNoDelete) {
    app.setup.disclaimer1 = "";
    terminal.press(keys::kEscape);
    EXPECT_EQ(disclaimerEditor(app), Screen::SetupMenu);
    EXPECT_EQ(row(1), "DISCLAIMER STATEMENT");
    EXPECT_EQ(row(2), kRule);
    EXPECT_EQ(row(3), "Press [N] to type new disclaimer");
    EXPECT_EQ(row(4), "Press [ESC] if no disclaimer needed");
    EXPECT_EQ(row(5), "");
    EXPECT_EQ(app.setup.disclaimer2, "Old disclaimer two");
    expectNothingSaved();
}

TEST_F(DisclaimerTest, WrongKeyBeepsAndRedrawsTheFirstScreen) {
    terminal.type("x");
    terminal.press(keys::kEnter);
    terminal.press(keys::kF3);
    EXPECT_THROW(disclaimerEditor(app), KeysExhausted);
    EXPECT_EQ(terminal.beeps(), 3);
    EXPECT_EQ(row(1), "Your current statement at the bottom of form reads:");
    EXPECT_EQ(row(8), "DISCLAIMER STATEMENT");
    EXPECT_EQ(app.setup.disclaimer1, "Old disclaimer one");
    expectNothingSaved();
}

TEST_F(DisclaimerTest, NewDisclaimerIsTypedOnFourLinesAndSaved) {
    terminal.type("n");
    terminal.type("Payment due in 30 days, please.\r");
    terminal.type("\r");
    terminal.type("Late fee: 1.5% per month\r");
    terminal.type("Thank you\r");
    EXPECT_EQ(disclaimerEditor(app), Screen::SetupMenu);
    EXPECT_EQ(app.inputMaxColumn, 77);
    EXPECT_EQ(fileBytes(),
              "\"1\",\"Old Name\",\"1 Old Street\",\"Oldtown, ST 11111\",\"555-0100\","
              "\"Thank you. We appreciate your business.\",\"\",\"Y\",\"\"\r\n"
              "\"\",\"Y\",\"N\",\"Y\",\"N\"\r\n"
              "0,0,0,0,0,14,20,15,18\r\n"
              "0,0,0,0\r\n"
              "\"Payment due in 30 days, please.\"\r\n"
              "\"\"\r\n"
              "\"Late fee: 1.5% per month\"\r\n"
              "\"Thank you\"\r\n");
}

TEST_F(DisclaimerTest, EntryScreenPutsPromptsEveryThirdRowWithAMarker) {
    terminal.type("N");
    terminal.type("one\rtwo\r\rfo");
    EXPECT_THROW(disclaimerEditor(app), KeysExhausted);
    const std::string expected[] = {
        kLinePrompt[0],
        std::string(kMarker) + "one",
        "",
        kLinePrompt[1],
        std::string(kMarker) + "two",
        "",
        kLinePrompt[2],
        kMarker,
        "",
        kLinePrompt[3],
        std::string(kMarker) + "fo",
    };
    for (int r = 1; r <= 11; ++r) {
        EXPECT_EQ(rowBytes(r), expected[r - 1]) << "row " << r;
    }
    EXPECT_EQ(app.screen.cursorColumn(), 4);
    EXPECT_EQ(app.inputMaxColumn, 80);
    EXPECT_EQ(app.setup.disclaimer1, "one");
    EXPECT_EQ(app.setup.disclaimer3, "");
    EXPECT_EQ(app.setup.disclaimer4, "");
}

TEST_F(DisclaimerTest, SeventyEighthCharacterIsRefused) {
    const std::string typed(78, 'x');
    terminal.type("N");
    // The key read at the limit column is dropped, so the first Enter is lost.
    terminal.type(typed + "\r\r");
    terminal.type("\r\r\r");
    EXPECT_EQ(disclaimerEditor(app), Screen::SetupMenu);
    EXPECT_EQ(terminal.beeps(), 1);
    EXPECT_EQ(app.setup.disclaimer1, std::string(77, 'x'));
    EXPECT_EQ(app.setup.disclaimer2, "");
    EXPECT_EQ(app.inputMaxColumn, 77);
}

TEST_F(DisclaimerTest, SeventySevenCharactersFillColumnsTwoToSeventyEight) {
    terminal.type("N");
    terminal.type(std::string(77, 'y') + "\r");
    EXPECT_THROW(disclaimerEditor(app), KeysExhausted);
    EXPECT_EQ(terminal.beeps(), 0);
    EXPECT_EQ(rowBytes(2), std::string(kMarker) + std::string(77, 'y'));
    EXPECT_EQ(row(4), kLinePrompt[1]);
}

TEST_F(DisclaimerTest, EscapeWhileTypingKeepsStoredLinesAndSavesNothing) {
    terminal.type("N");
    terminal.type("first\rsecond\rthi");
    terminal.press(keys::kEscape);
    EXPECT_THROW(disclaimerEditor(app), Abort);
    EXPECT_EQ(app.setup.disclaimer1, "first");
    EXPECT_EQ(app.setup.disclaimer2, "second");
    EXPECT_EQ(app.setup.disclaimer3, "");
    EXPECT_EQ(app.setup.disclaimer4, "");
    expectNothingSaved();
}

TEST_F(DisclaimerTest, DeleteEmptiesAllLinesAndSaves) {
    app.setup.disclaimer3 = "three";
    terminal.type("d");
    EXPECT_EQ(disclaimerEditor(app), Screen::SetupMenu);
    EXPECT_EQ(app.setup.disclaimer1, "");
    EXPECT_EQ(app.setup.disclaimer2, "");
    EXPECT_EQ(app.setup.disclaimer3, "");
    SetupRecord expected = knownSetup();
    expected.disclaimer1 = expected.disclaimer2 = "";
    EXPECT_EQ(fileBytes(), statesetBytes(expected, kKnownComment));
}

TEST_F(DisclaimerTest, DeleteWithoutDisclaimerSavesTheSetupUnchanged) {
    app.setup.disclaimer1 = app.setup.disclaimer2 = "";
    terminal.type("D");
    EXPECT_EQ(disclaimerEditor(app), Screen::SetupMenu);
    EXPECT_EQ(terminal.beeps(), 0);
    SetupRecord expected = knownSetup();
    expected.disclaimer1 = expected.disclaimer2 = "";
    EXPECT_EQ(fileBytes(), statesetBytes(expected, kKnownComment));
}

TEST_F(DisclaimerTest, LinesTwoToFourAloneShowAsNoDisclaimerNextTime) {
    terminal.type("N\rtwo\rthree\rfour\r");
    EXPECT_EQ(disclaimerEditor(app), Screen::SetupMenu);
    terminal.press(keys::kEscape);
    EXPECT_EQ(disclaimerEditor(app), Screen::SetupMenu);
    EXPECT_EQ(row(1), "DISCLAIMER STATEMENT");
    EXPECT_EQ(row(4), "Press [ESC] if no disclaimer needed");
    EXPECT_EQ(app.setup.disclaimer4, "four");
}

TEST_F(TopOfFormTest, AnswerSetsTheFlagAndSaves) {
    struct Case {
        std::string key;
        float flag;
    };
    const Case cases[] = {{"Y", 1}, {"y", 1}, {"N", 0}, {"n", 0}};
    for (const Case& c : cases) {
        app.setup.topInchFlag = 0.5f;
        terminal.type(c.key);
        EXPECT_EQ(topOfFormQuestion(app), Screen::SetupMenu) << c.key;
        EXPECT_EQ(app.setup.topInchFlag, c.flag) << c.key;
        EXPECT_EQ(fileBytes(), savedBytes()) << c.key;
    }
    EXPECT_EQ(terminal.beeps(), 0);
}

TEST_F(TopOfFormTest, EscapeAndOtherKeysBeepAndRedraw) {
    terminal.press(keys::kEscape);
    terminal.type("x1");
    terminal.press(keys::kF4);
    EXPECT_THROW(topOfFormQuestion(app), KeysExhausted);
    EXPECT_EQ(terminal.beeps(), 4);
    EXPECT_EQ(row(1), "Do you want an inch (6 lines) printed at the top of statement ? (Y/N)");
    EXPECT_EQ(row(2), "");
    EXPECT_EQ(app.setup.topInchFlag, 0.0f);
    expectNothingSaved();
}

}  // namespace
}  // namespace quentaro
