#include "console/console.h"

#include <gtest/gtest.h>

#include "console_fixture.h"

namespace quentaro {
namespace {

std::string repeat(int n, int code) {
    return std::string(n, static_cast<char>(code));
}

TEST(SharedStrings, AreBuiltFromTheirCodes) {
    EXPECT_EQ(inputFrame(), repeat(1, 218) + repeat(40, 196) + repeat(1, 191));
    EXPECT_EQ(editFrameLine(), repeat(77, 205));
    EXPECT_EQ(doubleLine(), repeat(79, 205));
    EXPECT_EQ(equalsLine(), std::string(79, '='));
    EXPECT_EQ(dashLine(), std::string(79, '-'));
}

TEST_F(ConsoleTest, ColourSchemes) {
    struct Case {
        const char* code;
        ColorScheme colors;
    };
    const Case cases[] = {
        {"1", {{15, 0}, {15, 0}, {0, 15}, {15, 0}}},
        {"2", {{15, 1}, {15, 1}, {15, 12}, {15, 1}}},
        {"3", {{15, 0}, {14, 0}, {14, 1}, {9, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        console.colors = ColorScheme{};
        EXPECT_TRUE(applyColorScheme(console, c.code));
        EXPECT_EQ(console.colors.normal, c.colors.normal);
        EXPECT_EQ(console.colors.key, c.colors.key);
        EXPECT_EQ(console.colors.select, c.colors.select);
        EXPECT_EQ(console.colors.frame, c.colors.frame);
    }
}

TEST_F(ConsoleTest, AnUnknownSchemeCodeKeepsThePairs) {
    applyColorScheme(console, "3");
    for (const char* code : {"", "0", "4", "12", " 1", "1 ", "x"}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(applyColorScheme(console, code));
        EXPECT_EQ(console.colors.key, (ColorPair{14, 0}));
        EXPECT_EQ(console.colors.frame, (ColorPair{9, 0}));
    }
}

TEST_F(ConsoleTest, SchemeTwoSelectsOnRedNotLightRed) {
    applyColorScheme(console, "2");
    console.setColor(console.colors.select);
    console.write("x");
    EXPECT_EQ(screen.cell(1, 1), (Cell{'x', 15, 4}));
}

// Paints the screen in one pair, then the rows 1..25, columns 1..79, with 'x'.
void paintScreen(Console& console) {
    console.setColor(2, 3);
    console.clearScreen();
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        console.writeAt(row, 1, std::string(79, 'x'));
    }
}

TEST_F(ConsoleTest, FlashShowsFullBlocksForATenthOfASecond) {
    paintScreen(console);
    console.setColor(14, 1);
    flashStatusLine(console);
    ASSERT_EQ(terminal.statusRowAtPause.size(), 1u);
    EXPECT_EQ(terminal.statusRowAtPause[0], repeat(79, 219) + " ");
    EXPECT_DOUBLE_EQ(terminal.pausedSeconds(), 0.1);
    EXPECT_EQ(screen.rowText(25), std::string(80, ' '));
    for (int column = 1; column <= 79; ++column) {
        EXPECT_EQ(screen.cell(25, column), (Cell{' ', 14, 1}));
    }
    EXPECT_EQ(screen.cell(25, 80), (Cell{' ', 2, 3}));
    EXPECT_EQ(screen.rowText(24), std::string(79, 'x') + " ");
    EXPECT_EQ(screen.cursorRow(), 25);
    EXPECT_EQ(screen.cursorColumn(), 80);
    EXPECT_EQ(screen.scrollCount(), 0u);
}

TEST_F(ConsoleTest, ClearLowerRowsBlanksRows16To25InTheCurrentPair) {
    paintScreen(console);
    console.setColor(15, 1);
    clearLowerRows(console);
    for (int row = 1; row <= 15; ++row) {
        EXPECT_EQ(screen.rowText(row), std::string(79, 'x') + " ");
        EXPECT_EQ(screen.cell(row, 1), (Cell{'x', 2, 3}));
    }
    for (int row = 16; row <= 25; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(screen.rowText(row), std::string(80, ' '));
        EXPECT_EQ(screen.cell(row, 1), (Cell{' ', 15, 1}));
        EXPECT_EQ(screen.cell(row, 79), (Cell{' ', 15, 1}));
        EXPECT_EQ(screen.cell(row, 80), (Cell{' ', 2, 3}));
    }
    EXPECT_EQ(screen.scrollCount(), 0u);
}

TEST_F(ConsoleTest, ClearStatusLineBlanksRow25Only) {
    paintScreen(console);
    console.setColor(15, 1);
    clearStatusLine(console);
    EXPECT_EQ(screen.rowText(24), std::string(79, 'x') + " ");
    EXPECT_EQ(screen.rowText(25), std::string(80, ' '));
    EXPECT_EQ(screen.cell(25, 1), (Cell{' ', 15, 1}));
    EXPECT_EQ(screen.cell(25, 80), (Cell{' ', 2, 3}));
    EXPECT_EQ(screen.cursorRow(), 25);
    EXPECT_EQ(screen.cursorColumn(), 80);
}

TEST_F(ConsoleTest, SingleKeyReadGivesTheZeroCharacterOfAnExtendedKey) {
    terminal.press(keys::kF1);
    terminal.idle(5);
    terminal.type("y");
    screen.locate(7, 7);
    EXPECT_EQ(console.waitKey(), std::string(1, '\0'));
    EXPECT_EQ(console.waitKey(), "y");
    EXPECT_EQ(terminal.keysLeft(), 0);
    // Nothing shown, the cursor untouched.
    EXPECT_EQ(screen.rowText(7), std::string(80, ' '));
    EXPECT_EQ(screen.cursorRow(), 7);
    EXPECT_EQ(screen.cursorColumn(), 7);
}

TEST_F(ConsoleTest, KeyPollGivesNothingOrTheWholeKey) {
    terminal.press(keys::kUp);
    terminal.idle(0.05);
    EXPECT_EQ(console.pollKey(), keys::kUp);
    EXPECT_EQ(console.pollKey(), "");
    // The poll does not wait: only a wait lets the quiet stretch pass.
    EXPECT_EQ(clock.seconds, 36000);
    EXPECT_EQ(console.readKeyWithin(0.05), "");
    terminal.type("a");
    EXPECT_EQ(console.pollKey(), "a");
}

TEST_F(ConsoleTest, AWaitEndsWithTheKeyOrAtItsTime) {
    struct Case {
        double quiet;  // seconds before the key arrives
        double wait;   // seconds the read waits at most
        std::string key;
        double waited;  // seconds that passed on the clock
    };
    const Case cases[] = {
        {0.3, 1, "k", 0.3},       {2, 1, "", 1}, {0, 0, "k", 0}, {0.5, 0, "", 0},
        {179.5, 180, "k", 179.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quiet);
        FakeClock caseClock;
        WatchingTerminal keyboard(&caseClock);
        Console reader(keyboard, caseClock);
        if (c.quiet > 0) {
            keyboard.idle(c.quiet);
        }
        keyboard.type("k");
        double start = caseClock.seconds;
        EXPECT_EQ(reader.readKeyWithin(c.wait), c.key);
        EXPECT_NEAR(caseClock.seconds - start, c.waited, 1e-6);
    }
}

TEST_F(ConsoleTest, WritingABellBeeps) {
    console.write("a\ab\a");
    EXPECT_EQ(terminal.beeps(), 2);
    EXPECT_EQ(columns(1, 1, 3), "ab ");
    // A bell written straight to the screen sounds at the next key read.
    screen.write("\a");
    terminal.type("k");
    console.pollKey();
    EXPECT_EQ(terminal.beeps(), 3);
}

TEST_F(ConsoleTest, BeepAndPauseGoToTheTerminal) {
    console.beep();
    console.pause(0.2);
    EXPECT_EQ(terminal.beeps(), 1);
    EXPECT_DOUBLE_EQ(terminal.pausedSeconds(), 0.2);
}

// The terminal shows the screen by itself only at a key read or a pause; showNow brings it
// there at once, without reading a key.
TEST_F(ConsoleTest, ShowNowBringsTheScreenToTheTerminal) {
    console.writeAt(12, 32, "Saving Setup file...");
    EXPECT_EQ(terminal.presents(), 0);
    console.showNow();
    EXPECT_EQ(terminal.presents(), 1);
    EXPECT_EQ(terminal.shown().rowUtf8(12), std::string(31, ' ') + "Saving Setup file...");
    EXPECT_EQ(terminal.keysLeft(), 0);
    console.writeAt(12, 32, "Done");
    EXPECT_EQ(terminal.shown().rowUtf8(12), std::string(31, ' ') + "Saving Setup file...");
    console.showNow();
    EXPECT_EQ(terminal.shown().rowUtf8(12), std::string(31, ' ') + "Doneng Setup file...");
}

TEST_F(ConsoleTest, StoredTextsShowTheirControlCodesAsGlyphs) {
    screen.locate(3, 5);
    console.writeStored(
        "A\x0b"
        "B\a\tC\r\n\x0c");
    EXPECT_EQ(columns(3, 5, 12),
              "A\x0b"
              "B\a\tC\r\n");
    EXPECT_EQ(columns(3, 13, 13), "\x0c");
    EXPECT_EQ(screen.cursorRow(), 3);
    EXPECT_EQ(screen.cursorColumn(), 14);
    console.showNow();
    EXPECT_EQ(terminal.beeps(), 0);
    EXPECT_EQ(terminal.shown().rowUtf8(3), "    A♂B•○C♪◙♀");
    // The piece keeps the placing rule: it starts on the next row when it would not fit.
    screen.locate(5, 75);
    console.writeStored(std::string(8, '\a'));
    EXPECT_EQ(columns(6, 1, 8), std::string(8, '\a'));
    EXPECT_EQ(screen.takeBells(), 0);
}

}  // namespace
}  // namespace quentaro
