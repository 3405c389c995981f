// Placeholder: the console helpers are being written.
#include "console/console.h"

namespace quentaro {

std::string inputFrame() { return ""; }
std::string editFrameLine() { return ""; }
std::string doubleLine() { return ""; }
std::string equalsLine() { return ""; }
std::string dashLine() { return ""; }
std::string Console::pollKey() { return terminal.readKey(screen, 50); }
std::string Console::waitKey() { return terminal.readKey(screen, -1); }
void Console::beep() { terminal.beep(); }
void Console::pause(double seconds) { terminal.pause(screen, seconds); }
void Console::writeAt(int row, int column, std::string_view text) {
    screen.locate(row, column);
    screen.write(text);
}
bool applyColorScheme(Console&, std::string_view) { return false; }
void flashStatusLine(Console&) {}
void clearLowerRows(Console&) {}
void clearStatusLine(Console&) {}

}  // namespace quentaro
