// Placeholder: the screen model is being written.
#include "console/text_screen.h"

namespace quentaro {

TextScreen::TextScreen() {}
void TextScreen::setColor(int fg, int bg) {
    fg_ = fg;
    bg_ = bg;
}
void TextScreen::clear() {}
void TextScreen::locate(int row, int column) {
    row_ = row;
    column_ = column;
}
void TextScreen::setCursorVisible(bool visible) { cursorVisible_ = visible; }
void TextScreen::write(std::string_view) {}
void TextScreen::writeChar(std::uint8_t) {}
void TextScreen::newLine() {}
void TextScreen::writeGlyph(std::uint8_t) {}
const Cell& TextScreen::cell(int row, int column) const { return cells_[row - 1][column - 1]; }
std::string TextScreen::rowText(int) const { return std::string(80, ' '); }
std::string TextScreen::rowUtf8(int) const { return ""; }
int TextScreen::takeBells() { return 0; }
void TextScreen::put(std::uint8_t) {}
void TextScreen::advance() {}
void TextScreen::scrollUp() {}

}  // namespace quentaro
