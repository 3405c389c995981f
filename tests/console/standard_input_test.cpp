#include <gtest/gtest.h>

#include "console/line_editor.h"
#include "console_fixture.h"
#include "model/number_input.h"

namespace quentaro {
namespace {

const char* const kItemPrompt = "Enter Item Number to Edit or [0] Menu: ";
const char* const kDeletePrompt = " Enter Transaction To Delete or [0] for Menu: ";

class StandardInputTest : public ConsoleTest {};

TEST_F(StandardInputTest, TypedLines) {
    using namespace keys;
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::string line;
    };
    const Case cases[] = {
        {"Enter alone", {kEnter}, ""},
        {"plain", {"1", "2", ",", "5", kEnter}, "12,5"},
        {"Escape erases and the prompt waits", {"a", "b", "c", kEscape, "7", kEnter}, "7"},
        {"Backspace and cursor left erase", {"1", "2", kBackspace, "3", kLeft, "4", kEnter}, "14"},
        {"erasing an empty line does nothing", {kBackspace, kLeft, kEscape, "x", kEnter}, "x"},
        {"other extended keys and control codes are not typed",
         {"a", kF1, kUp, kRight, kHome, "\a", "\x0c", "\n", "b", kEnter},
         "ab"},
        {"blanks and high codes are kept", {" ", "a", " ", "\x9b", kEnter}, " a \x9b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchingTerminal keyboard;
        Console input(keyboard, clock);
        for (const std::string& key : c.keys) {
            keyboard.press(key);
        }
        input.screen.locate(25, 1);
        EXPECT_EQ(readStandardLine(input, kItemPrompt, false, false), c.line);
        EXPECT_EQ(keyboard.keysLeft(), 0);
        EXPECT_EQ(keyboard.beeps(), 0);
        // Enter is not echoed and no line end follows: the cursor stays on row 25.
        EXPECT_EQ(input.screen.rowText(25),
                  kItemPrompt + c.line + std::string(41 - c.line.size(), ' '));
        EXPECT_EQ(input.screen.cursorRow(), 25);
        EXPECT_EQ(input.screen.cursorColumn(), 40 + static_cast<int>(c.line.size()));
        EXPECT_EQ(input.screen.scrollCount(), 0u);
    }
}

TEST_F(StandardInputTest, EscapeBlanksTheTypedTextAndReturnsToTheAnswerStart) {
    terminal.type("abc\x1b");
    terminal.type("\r");
    screen.locate(25, 1);
    readStandardLine(console, kItemPrompt, false, false);
    EXPECT_EQ(screen.rowText(25), kItemPrompt + std::string(41, ' '));
    expectCursor(25, 40);
}

TEST_F(StandardInputTest, ATabIsTypedAndShownAsABlank) {
    terminal.type("1\t2\b\b3\r");
    screen.locate(25, 1);
    EXPECT_EQ(readStandardLine(console, "", false, false), "13");
    terminal.type("\t2\r");
    screen.locate(24, 1);
    EXPECT_EQ(readStandardLine(console, "", false, false), "\t2");
    EXPECT_EQ(columns(24, 1, 3), " 2 ");
}

TEST_F(StandardInputTest, The256thCharacterIsNotTaken) {
    terminal.type(std::string(300, 'a') + "\r");
    screen.locate(1, 1);
    std::string line = readStandardLine(console, "", false, false);
    EXPECT_EQ(line, std::string(255, 'a'));
    EXPECT_EQ(screen.rowText(3), std::string(80, 'a'));
    EXPECT_EQ(columns(4, 1, 16), std::string(15, 'a') + " ");
    expectCursor(4, 16);
}

TEST_F(StandardInputTest, TheMarkFollowsThePrompt) {
    terminal.type("3\r");
    screen.locate(25, 1);
    EXPECT_EQ(readStandardLine(console, kDeletePrompt, true, false), "3");
    EXPECT_EQ(screen.rowUtf8(25), std::string(kDeletePrompt) + "? 3");
    expectCursor(25, 50);
}

TEST_F(StandardInputTest, ALineEndOnRow25Scrolls) {
    terminal.type("y\r");
    screen.locate(25, 1);
    EXPECT_EQ(readStandardLine(console, "", true, true), "y");
    EXPECT_EQ(screen.rowUtf8(24), "? y");
    EXPECT_EQ(screen.rowUtf8(25), "");
    EXPECT_EQ(screen.scrollCount(), 1u);
    expectCursor(25, 1);
}

TEST_F(StandardInputTest, ErasingFollowsAWrappedAnswer) {
    terminal.type("abc\b\bx\r");
    screen.locate(5, 79);
    EXPECT_EQ(readStandardLine(console, "", false, false), "ax");
    EXPECT_EQ(columns(5, 78, 80), " ax");
    EXPECT_EQ(columns(6, 1, 2), "  ");
    expectCursor(6, 1);
}

TEST_F(StandardInputTest, ErasingFollowsAScrolledAnswer) {
    terminal.type(
        "abc\x1b"
        "d\r");
    screen.locate(25, 79);
    EXPECT_EQ(readStandardLine(console, "", false, false), "d");
    // "b" in column 80 scrolled the screen; the answer now begins on row 24.
    EXPECT_EQ(columns(24, 78, 80), " d ");
    EXPECT_EQ(screen.rowText(25), std::string(80, ' '));
    expectCursor(24, 80);
}

TEST_F(StandardInputTest, CursorVisibilityIsRestored) {
    for (bool visibleBefore : {false, true}) {
        SCOPED_TRACE(visibleBefore);
        WatchingTerminal keyboard;
        Console input(keyboard, clock);
        keyboard.type("1\r");
        input.screen.setCursorVisible(visibleBefore);
        readStandardLine(input, kItemPrompt, false, false);
        EXPECT_EQ(input.screen.cursorVisible(), visibleBefore);
        for (bool shown : keyboard.cursorShownAtRead) {
            EXPECT_TRUE(shown);
        }
    }
}

TEST_F(StandardInputTest, NumberAnswers) {
    struct Case {
        std::string typed;
        double number;
    };
    const Case cases[] = {
        {"", 0}, {"12,5", 12}, {"7", 7}, {"  7", 7}, {"abc", 0}, {"3.5x", 3.5}, {",4", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        WatchingTerminal keyboard;
        Console input(keyboard, clock);
        keyboard.type(c.typed + "\r");
        input.screen.locate(25, 1);
        EXPECT_EQ(readStandardNumber(input, kItemPrompt, false, false), c.number);
    }
}

TEST_F(StandardInputTest, TextAnswers) {
    struct Case {
        std::string typed;
        std::string text;
    };
    const Case cases[] = {
        {"", ""},           {"Y", "Y"},           {"  yes, no", "yes"}, {"\t no", "no"},
        {"a b ,c", "a b "}, {"\"a,b\" c", "a,b"}, {"  \"open", "open"}, {"x\"y\"", "x\"y\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(standardTextField(c.typed), c.text);
    }
    terminal.type("  n, more\r");
    screen.locate(24, 1);
    EXPECT_EQ(readStandardText(console, "", true, true), "n");
    expectCursor(25, 1);
}

}  // namespace
}  // namespace quentaro
