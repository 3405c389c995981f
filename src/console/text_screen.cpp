#include "console/text_screen.h"

#include <algorithm>

#include "console/cp437.h"

namespace quentaro {

namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kHome = 11;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kCursorRight = 28;
constexpr std::uint8_t kCursorLeft = 29;
constexpr std::uint8_t kCursorUp = 30;
constexpr std::uint8_t kCursorDown = 31;

}  // namespace

TextScreen::TextScreen() {
    for (auto& row : cells_) {
        row.fill(Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
    }
}

void TextScreen::setColor(int fg, int bg) {
    // Nothing blinks and backgrounds have only eight colours: 8..15 show as 0..7.
    fg_ = fg & 15;
    bg_ = bg & 7;
}

void TextScreen::clear() {
    Cell blank{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
    for (auto& row : cells_) {
        row.fill(blank);
    }
    row_ = 1;
    column_ = 1;
    touch();
}

void TextScreen::locate(int row, int column) {
    row = std::clamp(row, 1, kRows);
    column = std::clamp(column, 1, kColumns);
    if (row != row_ || column != column_) {
        row_ = row;
        column_ = column;
        touch();
    }
}

void TextScreen::setCursorVisible(bool visible) {
    if (visible != cursorVisible_) {
        cursorVisible_ = visible;
        touch();
    }
}

void TextScreen::startPiece(std::size_t length) {
    // A piece that fits on one row is never split: it moves to the next row instead.
    const auto n = static_cast<int>(std::min<std::size_t>(length, kColumns + 1));
    if (n <= kColumns && column_ + n - 1 > kColumns) {
        newLine();
    }
}

void TextScreen::write(std::string_view text) {
    startPiece(text.size());
    for (char c : text) {
        writeChar(static_cast<std::uint8_t>(c));
    }
}

void TextScreen::writeGlyphs(std::string_view text) {
    startPiece(text.size());
    for (char c : text) {
        writeGlyph(static_cast<std::uint8_t>(c));
    }
}

void TextScreen::writeChar(std::uint8_t code) {
    switch (code) {
        case kBell:
            ++bells_;
            return;
        case kTab: {
            int next = ((column_ - 1) / 8 + 1) * 8 + 1;
            if (next > kColumns) {
                newLine();
            } else {
                locate(row_, next);
            }
            return;
        }
        case kLineFeed:
        case kCarriageReturn:
            newLine();
            return;
        case kHome:
            locate(1, 1);
            return;
        case kFormFeed:
            clear();
            return;
        case kCursorRight:
            if (column_ < kColumns) {
                locate(row_, column_ + 1);
            } else if (row_ < kRows) {
                locate(row_ + 1, 1);
            }
            return;
        case kCursorLeft:
            if (column_ > 1) {
                locate(row_, column_ - 1);
            } else if (row_ > 1) {
                locate(row_ - 1, kColumns);
            }
            return;
        case kCursorUp:
            locate(row_ - 1, column_);
            return;
        case kCursorDown:
            locate(row_ + 1, column_);
            return;
        default:
            writeGlyph(code);
            return;
    }
}

void TextScreen::newLine() {
    column_ = 1;
    if (row_ == kRows) {
        scrollUp();
    } else {
        ++row_;
    }
    touch();
}

void TextScreen::writeGlyph(std::uint8_t code) {
    put(code);
    advance();
}

const Cell& TextScreen::cell(int row, int column) const {
    row = std::clamp(row, 1, kRows);
    column = std::clamp(column, 1, kColumns);
    return cells_[row - 1][column - 1];
}

std::string TextScreen::rowText(int row) const {
    std::string text;
    if (row < 1 || row > kRows) {
        return std::string(kColumns, ' ');
    }
    text.reserve(kColumns);
    for (const Cell& c : cells_[row - 1]) {
        text.push_back(static_cast<char>(c.ch));
    }
    return text;
}

std::string TextScreen::rowUtf8(int row) const {
    std::string text = rowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    std::string utf8 = cp437ToUtf8(text);
    utf8.erase(utf8.find_last_not_of(' ') + 1);
    return utf8;
}

int TextScreen::takeBells() {
    int bells = bells_;
    bells_ = 0;
    return bells;
}

void TextScreen::put(std::uint8_t code) {
    cells_[row_ - 1][column_ - 1] =
        Cell{code, static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
    touch();
}

void TextScreen::advance() {
    if (column_ < kColumns) {
        ++column_;
        touch();
    } else {
        // After column 80 the cursor continues on the next row, scrolling at the bottom.
        newLine();
    }
}

void TextScreen::scrollUp() {
    std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
    cells_[kRows - 1].fill(
        Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
    ++scrolls_;
    touch();
}

}  // namespace quentaro
