// The PC text screen as the program sees it: 25 rows of 80 cells, each a code-page-437 byte
// and a colour pair, with a cursor and the screen's writing rules. Rows and columns count
// from 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quentaro {

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t fg = 7;  // 0..15
    std::uint8_t bg = 0;  // 0..7 (a background of 8..15 is stored as that number minus 8)
    bool operator==(const Cell&) const = default;
};

class TextScreen {
  public:
    static constexpr int kRows = 25;
    static constexpr int kColumns = 80;

    TextScreen();

    // Selects the pair for all following writing and clearing.
    void setColor(int fg, int bg);
    int foreground() const { return fg_; }
    int background() const { return bg_; }

    // Fills every cell with a blank in the current pair; cursor to row 1, column 1.
    void clear();
    // Rows and columns outside the screen are taken as its nearest edge.
    void locate(int row, int column);
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    void setCursorVisible(bool visible);
    bool cursorVisible() const { return cursorVisible_; }

    // One piece of text: a text of at most 80 characters that would run past column 80
    // starts at column 1 of the next row; control codes act as on the PC screen.
    void write(std::string_view text);
    // One piece of text as write places it, every byte drawn as its glyph: control codes show
    // as their PC characters instead of acting.
    void writeGlyphs(std::string_view text);
    // One character at the cursor; control codes act.
    void writeChar(std::uint8_t code);
    // A line end: column 1 of the next row, scrolling at the bottom.
    void newLine();
    // Writes the glyph of a code without acting on it as a control code.
    void writeGlyph(std::uint8_t code);

    const Cell& cell(int row, int column) const;
    // The 80 CP437 bytes of a row.
    std::string rowText(int row) const;
    // The row as UTF-8, trailing blanks removed: handy in tests.
    std::string rowUtf8(int row) const;

    // Bumped on every change of cells, cursor or visibility.
    std::uint64_t version() const { return version_; }
    // Bells written as code 7 since the last call.
    int takeBells();
    // How many times the screen has scrolled up one row since it was made.
    std::uint64_t scrollCount() const { return scrolls_; }

  private:
    // A piece of at most 80 characters that would run past column 80 starts on the next row.
    void startPiece(std::size_t length);
    void put(std::uint8_t code);
    void advance();
    void scrollUp();
    void touch() { ++version_; }

    std::array<std::array<Cell, kColumns>, kRows> cells_{};
    int row_ = 1;
    int column_ = 1;
    int fg_ = 7;
    int bg_ = 0;
    bool cursorVisible_ = false;
    std::uint64_t version_ = 0;
    int bells_ = 0;
    std::uint64_t scrolls_ = 0;
};

}  // namespace quentaro
