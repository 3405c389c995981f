#include "console/line_editor.h"

#include <algorithm>
#include <vector>

#include "console/run_error.h"

namespace quentaro {

namespace {

constexpr char kEnter = 13;
constexpr char kEscape = 27;
constexpr char kBackspace = 8;
constexpr char kQuote = 34;
constexpr std::size_t kStandardLineLength = 255;

bool isExtended(const std::string& key, int scanCode) {
    return key.size() == 2 && key[0] == '\0' && static_cast<unsigned char>(key[1]) == scanCode;
}

bool isEraseKey(const std::string& key) {
    return key == std::string(1, kBackspace) || isExtended(key, 75);
}

// Cursor one column left, a blank there, and the cursor back onto the blank.
void eraseColumnLeft(Console& console) {
    TextScreen& screen = console.screen;
    int row = screen.cursorRow();
    int column = screen.cursorColumn();
    if (column > 1) {
        screen.locate(row, column - 1);
        screen.writeGlyph(' ');
        screen.locate(row, column - 1);
    }
}

void dropLast(std::string& text) {
    if (!text.empty()) {
        text.pop_back();
    }
}

int columnLimit(const Console& console) {
    return console.inputMaxColumn == 0 ? kUsualInputMaxColumn : console.inputMaxColumn;
}

// The longest text the field keeps; one character more stands for an instant.
std::size_t longestText(const Console& console) {
    return static_cast<std::size_t>(std::max(0, columnLimit(console) - 1 - console.inputStartCol));
}

// The limit test acts on the next pass whatever the key: the cursor stands on the limit
// column, or control codes of a text from elsewhere have let it outgrow the field.
bool limitReached(const Console& console) {
    return console.screen.cursorColumn() == columnLimit(console) ||
           console.inputText.size() > longestText(console);
}

// What a field takes as typed text: characters, never a control code (only Backspace, Enter
// and Escape mean something here) nor an extended key, whose zero byte would be stored.
bool isTypedText(const std::string& key) {
    return std::none_of(key.begin(), key.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 32; });
}

}  // namespace

void LineEditor(Console& console) {
    TextScreen& screen = console.screen;
    console.inputStartCol = screen.cursorColumn();
    console.inputText.clear();
    std::string key;
    screen.setCursorVisible(true);
    while (key != std::string(1, kEnter)) {
        // Only the limit test has something to do before a key arrives: its pass takes the
        // key that is waiting, if any, and does not wait; every other pass waits for a key.
        key = limitReached(console) ? console.pollKey() : console.readKey();
        if (console.inputMaxColumn == 0) {
            console.resetInputLimit();
        }
        std::size_t longest = longestText(console);
        // The limit comes before any look at the key: whatever was read is lost.
        if (limitReached(console)) {
            key.clear();
            console.beep();
            if (screen.cursorColumn() > console.inputStartCol) {
                eraseColumnLeft(console);
            }
            dropLast(console.inputText);
            continue;
        }
        if (key == std::string(1, kEscape)) {
            screen.setCursorVisible(false);
            throw Abort();
        }
        if (isEraseKey(key)) {
            if (screen.cursorColumn() > console.inputStartCol) {
                eraseColumnLeft(console);
                dropLast(console.inputText);
            }
            continue;
        }
        if (isExtended(key, 72) || isExtended(key, 77) || isExtended(key, 80)) {
            continue;
        }
        // A double quote or code 26 cannot stand inside a text field of a data file, a control
        // code or an extended key would act again on every display and print; an echo that
        // would pass the limit column would let the text outgrow the field.
        const bool isEnter = key == std::string(1, kEnter);
        if (key.find(kQuote) != std::string::npos || (!isTypedText(key) && !isEnter) ||
            console.inputText.size() + key.size() > longest + 1) {
            key.clear();
            console.beep();
            continue;
        }
        console.write(key);
        console.inputText += key;
    }
    dropLast(console.inputText);
    screen.setCursorVisible(false);
}

std::string readStandardLine(Console& console, std::string_view prompt, bool withMark,
                             bool withLineEnd) {
    TextScreen& screen = console.screen;
    bool wasVisible = screen.cursorVisible();
    console.write(prompt);
    if (withMark) {
        console.write("? ");
    }
    screen.setCursorVisible(true);
    std::string line;
    // Where each typed character stands, so that erasing follows wrapped and scrolled rows.
    struct Place {
        int row;
        int column;
        std::uint64_t scrolls;
    };
    std::vector<Place> places;
    auto eraseLast = [&] {
        Place place = places.back();
        places.pop_back();
        line.pop_back();
        int row = place.row - static_cast<int>(screen.scrollCount() - place.scrolls);
        if (row >= 1) {
            screen.locate(row, place.column);
            screen.writeGlyph(' ');
            screen.locate(row, place.column);
        }
    };
    for (;;) {
        std::string key = console.readKey();
        if (key == std::string(1, kEnter)) {
            break;
        }
        if (key == std::string(1, kEscape)) {
            while (!line.empty()) {
                eraseLast();
            }
            continue;
        }
        if (isEraseKey(key)) {
            if (!line.empty()) {
                eraseLast();
            }
            continue;
        }
        // Characters and tabs are typed into the line; other keys and control codes are not.
        unsigned char code = key.size() == 1 ? static_cast<unsigned char>(key[0]) : 0;
        bool isTab = code == '\t';
        if ((code < 32 && !isTab) || line.size() >= kStandardLineLength) {
            continue;
        }
        places.push_back(Place{screen.cursorRow(), screen.cursorColumn(), screen.scrollCount()});
        // A tab takes one column, so that erasing it blanks exactly what it showed.
        screen.writeGlyph(isTab ? ' ' : code);
        line += key;
    }
    if (withLineEnd) {
        console.newLine();
    }
    screen.setCursorVisible(wasVisible);
    return line;
}

std::string standardTextField(std::string_view line) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return "";
    }
    line.remove_prefix(start);
    if (line.front() == kQuote) {
        line.remove_prefix(1);
        return std::string(line.substr(0, line.find(kQuote)));
    }
    return std::string(line.substr(0, line.find(',')));
}

std::string readStandardText(Console& console, std::string_view prompt, bool withMark,
                             bool withLineEnd) {
    return standardTextField(readStandardLine(console, prompt, withMark, withLineEnd));
}

}  // namespace quentaro
