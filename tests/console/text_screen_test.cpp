#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace quentaro {
namespace {

std::string columns(const TextScreen& screen, int row, int from, int to) {
    return screen.rowText(row).substr(from - 1, to - from + 1);
}

TEST(TextScreen, StartsBlankWithTheCursorHomeAndHidden) {
    TextScreen screen;
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        EXPECT_EQ(screen.rowText(row), std::string(80, ' '));
    }
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_FALSE(screen.cursorVisible());
}

TEST(TextScreen, WritingRules) {
    struct Case {
        const char* name;
        int row;
        int column;
        std::string text;
        int endRow;
        int endColumn;
        int checkRow;  // where the text's first character must stand
        int checkColumn;
    };
    const Case cases[] = {
        {"plain text", 3, 5, "abc", 3, 8, 3, 5},
        {"ends exactly in column 80", 3, 78, "abc", 4, 1, 3, 78},
        {"one column short moves to the next row", 3, 79, "abc", 4, 4, 4, 1},
        {"80 characters from column 2 start a new row", 3, 2, std::string(80, 'x'), 5, 1, 4, 1},
        {"81 characters continue from the cursor", 3, 2, std::string(81, 'y'), 4, 3, 3, 2},
        {"an empty text moves nothing", 3, 80, "", 3, 80, 0, 0},
        {"one character at column 80 stays there", 7, 80, "q", 8, 1, 7, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextScreen screen;
        screen.locate(c.row, c.column);
        screen.write(c.text);
        EXPECT_EQ(screen.cursorRow(), c.endRow);
        EXPECT_EQ(screen.cursorColumn(), c.endColumn);
        if (c.checkRow > 0) {
            EXPECT_EQ(screen.cell(c.checkRow, c.checkColumn).ch,
                      static_cast<std::uint8_t>(c.text[0]));
        }
    }
}

TEST(TextScreen, TextLongerThanARowWrapsAtColumn80) {
    TextScreen screen;
    screen.locate(3, 2);
    screen.write(std::string(79, 'a') + "bc");
    EXPECT_EQ(screen.rowText(3), " " + std::string(79, 'a'));
    EXPECT_EQ(columns(screen, 4, 1, 3), "bc ");
}

TEST(TextScreen, WritingPastTheBottomRowScrollsUp) {
    TextScreen screen;
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        screen.locate(row, 1);
        screen.write(std::string(1, static_cast<char>('A' + row - 1)));
    }
    screen.setColor(14, 1);
    screen.locate(25, 79);
    screen.write("yz");
    EXPECT_EQ(screen.rowText(1)[0], 'B');
    EXPECT_EQ(screen.rowText(23)[0], 'X');
    EXPECT_EQ(screen.rowText(24)[0], 'Y');
    EXPECT_EQ(columns(screen, 24, 79, 80), "yz");
    EXPECT_EQ(screen.rowText(25), std::string(80, ' '));
    // The new bottom row is blank in the current pair.
    EXPECT_EQ(screen.cell(25, 1), (Cell{' ', 14, 1}));
    EXPECT_EQ(screen.cursorRow(), 25);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.scrollCount(), 1u);
}

TEST(TextScreen, LineEndOnTheBottomRowScrolls) {
    TextScreen screen;
    screen.locate(25, 5);
    screen.write("end");
    screen.newLine();
    EXPECT_EQ(columns(screen, 24, 5, 7), "end");
    EXPECT_EQ(screen.cursorRow(), 25);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(TextScreen, ControlCodes) {
    struct Case {
        int code;
        int row;
        int column;
        int endRow;
        int endColumn;
        int bells;
    };
    const Case cases[] = {
        {13, 5, 10, 6, 1, 0},  {10, 5, 10, 6, 1, 0},    {7, 5, 10, 5, 10, 1},
        {9, 5, 1, 5, 9, 0},    {9, 5, 9, 5, 17, 0},     {9, 5, 10, 5, 17, 0},
        {9, 5, 72, 5, 73, 0},  {9, 5, 73, 6, 1, 0},     {11, 5, 10, 1, 1, 0},
        {28, 5, 10, 5, 11, 0}, {28, 5, 80, 6, 1, 0},    {29, 5, 10, 5, 9, 0},
        {29, 5, 1, 4, 80, 0},  {30, 5, 10, 4, 10, 0},   {30, 1, 10, 1, 10, 0},
        {31, 5, 10, 6, 10, 0}, {31, 25, 10, 25, 10, 0}, {13, 25, 10, 25, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " at column " + std::to_string(c.column));
        TextScreen screen;
        screen.locate(c.row, c.column);
        screen.writeGlyph('#');
        screen.locate(c.row, c.column);
        screen.write(std::string(1, static_cast<char>(c.code)));
        EXPECT_EQ(screen.cursorRow(), c.endRow);
        EXPECT_EQ(screen.cursorColumn(), c.endColumn);
        EXPECT_EQ(screen.takeBells(), c.bells);
        // A control code moves the cursor but writes nothing.
        int row = c.row == 25 && c.endRow == 25 && c.endColumn == 1 ? 24 : c.row;
        EXPECT_EQ(screen.cell(row, c.column).ch, '#');
    }
}

TEST(TextScreen, FormFeedClearsInTheCurrentPair) {
    TextScreen screen;
    screen.locate(9, 9);
    screen.write("text");
    screen.setColor(15, 1);
    screen.write("\x0c");
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        EXPECT_EQ(screen.rowText(row), std::string(80, ' '));
    }
    EXPECT_EQ(screen.cell(9, 9), (Cell{' ', 15, 1}));
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(TextScreen, OtherCodesShowTheirGlyph) {
    for (int code : {0, 1, 8, 16, 26, 27, 32, 127, 196, 219, 255}) {
        SCOPED_TRACE(code);
        TextScreen screen;
        screen.locate(2, 3);
        screen.write(std::string(1, static_cast<char>(code)));
        EXPECT_EQ(screen.cell(2, 3).ch, code);
        EXPECT_EQ(screen.cursorColumn(), 4);
    }
}

TEST(TextScreen, WriteGlyphShowsControlCodesWithoutActing) {
    TextScreen screen;
    screen.locate(2, 3);
    for (int code : {7, 9, 10, 11, 12, 13, 28, 29, 30, 31}) {
        screen.writeGlyph(static_cast<std::uint8_t>(code));
    }
    EXPECT_EQ(columns(screen, 2, 3, 12), "\x07\x09\x0a\x0b\x0c\x0d\x1c\x1d\x1e\x1f");
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.cursorColumn(), 13);
    EXPECT_EQ(screen.takeBells(), 0);
}

TEST(TextScreen, BellsAreCountedUntilTaken) {
    TextScreen screen;
    screen.write("\a\a");
    screen.write("\a");
    EXPECT_EQ(screen.takeBells(), 3);
    EXPECT_EQ(screen.takeBells(), 0);
}

TEST(TextScreen, ColoursAndClear) {
    TextScreen screen;
    screen.setColor(15, 12);  // a bright background shows as its dark form
    EXPECT_EQ(screen.foreground(), 15);
    EXPECT_EQ(screen.background(), 4);
    screen.write("x");
    EXPECT_EQ(screen.cell(1, 1), (Cell{'x', 15, 4}));
    screen.setColor(0, 7);
    screen.locate(10, 10);
    screen.clear();
    EXPECT_EQ(screen.cell(1, 1), (Cell{' ', 0, 7}));
    EXPECT_EQ(screen.cell(25, 80), (Cell{' ', 0, 7}));
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(TextScreen, VersionChangesOnlyWithTheScreen) {
    TextScreen screen;
    std::uint64_t start = screen.version();
    screen.rowText(1);
    screen.cell(1, 1);
    screen.setColor(1, 2);
    EXPECT_EQ(screen.version(), start);
    for (auto change :
         {+[](TextScreen& s) { s.write("a"); }, +[](TextScreen& s) { s.locate(9, 9); },
          +[](TextScreen& s) { s.setCursorVisible(true); }, +[](TextScreen& s) { s.clear(); }}) {
        std::uint64_t before = screen.version();
        change(screen);
        EXPECT_GT(screen.version(), before);
    }
}

TEST(TextScreen, RowUtf8DropsTrailingBlanks) {
    TextScreen screen;
    screen.locate(4, 3);
    screen.write("a b  ");
    EXPECT_EQ(screen.rowUtf8(4), "  a b");
    EXPECT_EQ(screen.rowUtf8(5), "");
}

TEST(TextScreen, LocateKeepsToTheScreen) {
    TextScreen screen;
    screen.locate(0, 81);
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 80);
    screen.locate(26, -3);
    EXPECT_EQ(screen.cursorRow(), 25);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

}  // namespace
}  // namespace quentaro
