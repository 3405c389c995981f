#include "console/console.h"

#include <algorithm>
#include <cmath>

namespace quentaro {

namespace {

constexpr char kFullBlock = static_cast<char>(219);
constexpr int kRuleWidth = 79;

struct SchemeRow {
    std::string_view code;
    ColorScheme colors;
};

constexpr std::string_view kMonochromeCode = "1";

// normal, key, select, frame; a background of 12 shows as 4.
constexpr SchemeRow kSchemes[] = {
    {"2", {{15, 1}, {15, 1}, {15, 12}, {15, 1}}},
    {"1", {{15, 0}, {15, 0}, {0, 15}, {15, 0}}},
    {"3", {{15, 0}, {14, 0}, {14, 1}, {9, 0}}},
};

void writeRule(Console& console, int row, char c) {
    console.screen.locate(row, 1);
    console.write(std::string(kRuleWidth, c));
}

}  // namespace

std::string inputFrame() {
    return std::string(1, static_cast<char>(218)) + std::string(40, static_cast<char>(196)) +
           std::string(1, static_cast<char>(191));
}

std::string editFrameLine() {
    return std::string(77, static_cast<char>(205));
}
std::string doubleLine() {
    return std::string(kRuleWidth, static_cast<char>(205));
}
std::string equalsLine() {
    return std::string(kRuleWidth, '=');
}
std::string dashLine() {
    return std::string(kRuleWidth, '-');
}

void Console::playBells() {
    for (int n = screen.takeBells(); n > 0; --n) {
        terminal.beep();
    }
}

std::string Console::pollKey() {
    playBells();
    return terminal.readKey(screen, 0);
}

std::string Console::readKeyWithin(double seconds) {
    playBells();
    // Whole milliseconds, rounded up: the wait never ends before the moment it waits for.
    double ms = std::ceil(std::clamp(seconds, 0.0, 86400.0) * 1000.0);
    return terminal.readKey(screen, static_cast<int>(ms));
}

std::string Console::readKey() {
    playBells();
    return terminal.readKey(screen, -1);
}

std::string Console::waitKey() {
    std::string key = readKey();
    if (key.size() > 1) {
        // An extended key is its zero character alone; the scan code is dropped.
        key.resize(1);
    }
    return key;
}

void Console::beep() {
    playBells();
    terminal.beep();
}

void Console::pause(double seconds) {
    playBells();
    terminal.pause(screen, seconds);
}

void Console::showNow() {
    playBells();
    terminal.show(screen);
}

void Console::writeAt(int row, int column, std::string_view text) {
    screen.locate(row, column);
    write(text);
}

void Console::write(std::string_view text) {
    screen.write(text);
    playBells();
}

bool applyColorScheme(Console& console, std::string_view code) {
    for (const SchemeRow& row : kSchemes) {
        if (row.code == (console.monochromeOnly ? kMonochromeCode : code)) {
            console.colors = row.colors;
        }
    }
    return std::any_of(std::begin(kSchemes), std::end(kSchemes),
                       [code](const SchemeRow& row) { return row.code == code; });
}

void flashStatusLine(Console& console) {
    writeRule(console, TextScreen::kRows, ' ');
    writeRule(console, TextScreen::kRows, kFullBlock);
    console.pause(0.1);
    writeRule(console, TextScreen::kRows, ' ');
}

void clearLowerRows(Console& console) {
    for (int row = 16; row <= TextScreen::kRows; ++row) {
        writeRule(console, row, ' ');
    }
}

void clearStatusLine(Console& console) {
    writeRule(console, TextScreen::kRows, ' ');
}

}  // namespace quentaro
