#include "console/line_editor.h"

#include <gtest/gtest.h>

#include "console/run_error.h"
#include "console_fixture.h"

namespace quentaro {
namespace {

class LineEditorTest : public ConsoleTest {
  protected:
    // Writes a prompt of dots up to the start column on `row`, then edits the field.
    void editAt(int row, int startColumn, int maxColumn) {
        screen.locate(row, 1);
        console.write(std::string(startColumn - 1, '.'));
        console.inputMaxColumn = maxColumn;
        LineEditor(console);
    }
};

TEST_F(LineEditorTest, Consequences) {
    using namespace keys;
    struct Case {
        const char* name;
        int startColumn;
        int maxColumn;
        std::vector<std::string> keys;
        std::string text;
        int beeps;
    };
    const Case cases[] = {
        {"a 9th character in the date field is removed",
         39,
         48,
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", kEnter, kEnter},
         "12345678",
         1},
        {"the key after the limit is lost",
         39,
         48,
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "x", kEnter},
         "12345678",
         1},
        {"Enter at the limit is lost each time",
         39,
         48,
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", kEnter, "z", kEnter, kEnter},
         "12345678",
         2},
        {"Escape at the limit is lost too",
         39,
         48,
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", kEscape, kEnter},
         "12345678",
         1},
        {"Enter alone", 19, 74, {kEnter}, "", 0},
        {"Backspace erases", 19, 74, {"a", "b", "c", kBackspace, kBackspace, "d", kEnter}, "ad", 0},
        {"cursor left erases", 19, 74, {"a", "b", "c", kLeft, kEnter}, "ab", 0},
        {"erasing stops at the start column",
         19,
         74,
         {kBackspace, kLeft, "a", kBackspace, kBackspace, kLeft, "b", kEnter},
         "b",
         0},
        {"up, right and down are ignored", 19, 74, {"a", kUp, kRight, kDown, "b", kEnter}, "ab", 0},
        {"other extended keys are refused: their zero byte would be stored",
         19,
         74,
         {"a", kHome, kEnd, kDelete, kF1, extended(65), extended(30), "b", kEnter},
         "ab",
         6},
        {"an extended key that would pass the limit is refused",
         39,
         48,
         {"1", "2", "3", "4", "5", "6", "7", "8", kF1, kEnter},
         "12345678",
         1},
        {"an extended key next to the limit is refused like anywhere else",
         39,
         48,
         {"1", "2", "3", "4", "5", "6", "7", kF1, kEnter},
         "1234567",
         1},
        {"the double quote and code 26 are refused",
         19,
         74,
         {"a", "\"", "b", "\x1a", " ", "c", kEnter},
         "ab c",
         2},
        {"an extended key carrying code 34 or 26 is refused",
         19,
         74,
         {"a", extended(34), extended(26), "b", kEnter},
         "ab",
         2},
        {"a block pasted as one piece that does not fit is refused",
         39,
         48,
         {"1234567890", "12", kEnter},
         "12",
         1},
        {"a tab is refused", 1, 77, {"a", "\t", "b", kEnter}, "ab", 1},
        {"control codes are refused: only the keys themselves act",
         19,
         74,
         {"a", "\f", "\v", "\a", "\n", "\x1c", "\x1d", "\x1e", "\x1f", "\x01", "b", kEnter},
         "ab",
         9},
        {"a pasted block holding a control code is refused whole",
         19,
         74,
         {"Main \x1b St", "x", kEnter},
         "x",
         1},
        {"code 127 is the house glyph and is kept", 19, 74, {"\x7f", kEnter}, "\x7f", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchingTerminal terminalForCase;
        Console editor(terminalForCase, clock);
        for (const std::string& key : c.keys) {
            terminalForCase.press(key);
        }
        editor.screen.locate(17, c.startColumn);
        editor.inputMaxColumn = c.maxColumn;
        LineEditor(editor);
        EXPECT_EQ(editor.inputText, c.text);
        EXPECT_EQ(terminalForCase.beeps(), c.beeps);
        EXPECT_EQ(editor.inputStartCol, c.startColumn);
        EXPECT_EQ(terminalForCase.keysLeft(), 0);
        EXPECT_EQ(editor.screen.cursorRow(), 18);
        EXPECT_EQ(editor.screen.cursorColumn(), 1);
        EXPECT_FALSE(editor.screen.cursorVisible());
    }
}

TEST_F(LineEditorTest, LongestTextPerCaller) {
    struct Case {
        int startColumn;
        int maxColumn;
        int longest;
    };
    const Case cases[] = {
        {19, 74, 54}, {24, 77, 52}, {39, 48, 8}, {44, 52, 7}, {25, 45, 19}, {26, 77, 50},
        {1, 77, 75},  {22, 77, 54}, {42, 51, 8}, {30, 38, 7}, {19, 77, 57}, {2, 80, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("start " + std::to_string(c.startColumn) + " limit " +
                     std::to_string(c.maxColumn));
        WatchingTerminal keyboard;
        Console editor(keyboard, clock);
        keyboard.type(std::string(c.longest + 1, 'x') + "\r\r");
        editor.screen.locate(10, c.startColumn);
        editor.inputMaxColumn = c.maxColumn;
        LineEditor(editor);
        EXPECT_EQ(editor.inputText, std::string(c.longest, 'x'));
        EXPECT_EQ(keyboard.beeps(), 1);
        // The last character stands in column inputMaxColumn - 2; the one after is blank.
        EXPECT_EQ(editor.screen.cell(10, c.maxColumn - 2).ch, 'x');
        EXPECT_EQ(editor.screen.cell(10, c.maxColumn - 1).ch, ' ');
        EXPECT_EQ(editor.screen.scrollCount(), 0u);
    }
}

TEST_F(LineEditorTest, AnEmptyPollAtTheLimitRemovesTheExtraCharacter) {
    terminal.type("123456789");
    terminal.idle(1);
    terminal.type("\r");
    editAt(17, 39, 48);
    EXPECT_EQ(console.inputText, "12345678");
    EXPECT_EQ(columns(17, 30, 48), ".........12345678  ");
    EXPECT_EQ(terminal.beeps(), 1);
}

TEST_F(LineEditorTest, AZeroLimitMeans77) {
    terminal.type(std::string(80, 'x') + "\r\r");
    editAt(17, 1, 0);
    EXPECT_EQ(console.inputText, std::string(75, 'x'));
    EXPECT_EQ(console.inputMaxColumn, 77);
}

TEST_F(LineEditorTest, TheLimitKeepsItsValueBetweenCalls) {
    terminal.type("abcdefghi\r\r");
    terminal.type("abcdefghi\r\r");
    editAt(17, 39, 48);
    EXPECT_EQ(console.inputText, "abcdefgh");
    screen.locate(20, 39);
    LineEditor(console);
    EXPECT_EQ(console.inputText, "abcdefgh");
    EXPECT_EQ(console.inputMaxColumn, 48);
}

TEST_F(LineEditorTest, EchoAndErasureOnTheScreen) {
    terminal.type("Smith\b\bx\r");
    editAt(17, 19, 74);
    EXPECT_EQ(console.inputText, "Smix");
    EXPECT_EQ(columns(17, 1, 24), std::string(18, '.') + "Smix  ");
}

TEST_F(LineEditorTest, ErasingNeverTouchesThePrompt) {
    terminal.type("\b\b\b\r");
    editAt(17, 19, 74);
    EXPECT_EQ(columns(17, 1, 19), std::string(18, '.') + " ");
}

TEST_F(LineEditorTest, EnterOnTheBottomRowScrolls) {
    terminal.type("ab\r");
    editAt(25, 10, 77);
    EXPECT_EQ(console.inputText, "ab");
    EXPECT_EQ(columns(24, 1, 12), ".........ab ");
    EXPECT_EQ(screen.scrollCount(), 1u);
    expectCursor(25, 1);
}

TEST_F(LineEditorTest, EscapeAbortsAndDropsTheField) {
    terminal.type("abc\x1b");
    EXPECT_THROW(editAt(17, 19, 74), Abort);
    EXPECT_EQ(terminal.keysLeft(), 0);
}

TEST_F(LineEditorTest, TheCursorIsShownWhileEditingAndHiddenAfter) {
    terminal.type("ab\r");
    screen.setCursorVisible(false);
    editAt(17, 19, 74);
    ASSERT_FALSE(terminal.cursorShownAtRead.empty());
    for (bool shown : terminal.cursorShownAtRead) {
        EXPECT_TRUE(shown);
    }
    EXPECT_FALSE(screen.cursorVisible());
}

TEST_F(LineEditorTest, EmptyPollsChangeNothing) {
    terminal.type("a");
    terminal.idle(3);
    terminal.type("b\r");
    editAt(17, 19, 74);
    EXPECT_EQ(console.inputText, "ab");
    EXPECT_EQ(columns(17, 19, 21), "ab ");
}

TEST_F(LineEditorTest, ControlCodesAreRefusedAndNeverReachTheScreen) {
    // Code 29 would move the cursor left and stay in the text to act again on every display.
    terminal.type(
        "ab\x1d"
        "c\x0c\r");
    editAt(17, 19, 74);
    EXPECT_EQ(console.inputText, "abc");
    EXPECT_EQ(columns(17, 19, 22), "abc ");
    EXPECT_EQ(terminal.beeps(), 2);
}

TEST_F(LineEditorTest, WaitsForAKeyExceptWhereTheLimitTestActs) {
    // The pass after a character that reached the limit column does not wait: a key already
    // there is lost, and with none the extra character goes at once.
    struct WaitRecorder : FakeTerminal {
        std::vector<int> waits;
        std::string readKey(const TextScreen& screen, int waitMs) override {
            waits.push_back(waitMs);
            return FakeTerminal::readKey(screen, waitMs);
        }
    };
    WaitRecorder keyboard;
    Console editor(keyboard, clock);
    keyboard.type("12345678");
    keyboard.type("9");
    keyboard.idle(1);
    keyboard.type("\r");
    editor.screen.locate(17, 39);
    editor.inputMaxColumn = 48;
    LineEditor(editor);
    EXPECT_EQ(editor.inputText, "12345678");
    const std::vector<int> expected = {-1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1};
    EXPECT_EQ(keyboard.waits, expected);
}

TEST_F(LineEditorTest, NothingArrivingKeepsTheTextPastItsLimit) {
    const std::vector<std::string> floods = {
        std::string(40, '\a'),           std::string(40, '\x1d'),  // cursor left
        std::string(40, '\x0b'),                                   // home
        std::string(40, '\t'),           std::string(40, '\n'),
        std::string(40, '\x1c'),  // cursor right
        "\t\t\t" + std::string(40, 'x'),
    };
    for (const std::string& flood : floods) {
        SCOPED_TRACE(static_cast<int>(flood.back()));
        WatchingTerminal keyboard;
        Console editor(keyboard, clock);
        keyboard.type(flood);
        for (int i = 0; i < 4; ++i) {
            keyboard.press(keys::kF1);
            keyboard.type("y");
        }
        keyboard.type("\r\r\r\r");
        editor.screen.locate(17, 39);
        editor.inputMaxColumn = 48;
        LineEditor(editor);
        EXPECT_LE(editor.inputText.size(), 8u);
    }
}

}  // namespace
}  // namespace quentaro
