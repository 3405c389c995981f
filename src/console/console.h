// The console state every screen shares, the colour schemes and the small screen helpers.
#pragma once

#include <string>
#include <string_view>

#include "console/terminal.h"
#include "console/text_screen.h"

namespace quentaro {

struct ColorPair {
    int fg = 0;
    int bg = 0;
    bool operator==(const ColorPair&) const = default;
};

struct ColorScheme {
    ColorPair normal;
    ColorPair key;
    ColorPair select;
    ColorPair frame;
};

// Fixed pairs of the notice, the help pages, the quit question and the idle screen.
inline constexpr ColorPair kNoticeHeading{14, 0};
inline constexpr ColorPair kBrightOnBlack{15, 0};
inline constexpr ColorPair kGreyOnBlack{7, 0};

// Shared frame and rule strings (CP437 bytes).
std::string inputFrame();     // 218, 40 x 196, 191
std::string editFrameLine();  // 77 x 205
std::string doubleLine();     // 79 x 205
std::string equalsLine();     // 79 x "="
std::string dashLine();       // 79 x "-"

// The column limit of the line editor wherever a prompt sets none of its own.
inline constexpr int kUsualInputMaxColumn = 77;

// The screen, the keyboard, the clock and the scratch of the line editor. App derives from
// it, so console code sees only what it needs.
struct Console {
    Console(Terminal& keyboard, Clock& timeOfDay) : terminal(keyboard), clock(timeOfDay) {}

    TextScreen screen;
    Terminal& terminal;
    Clock& clock;
    ColorScheme colors;
    // NO_COLOR: every scheme code shows the monochrome scheme for this run; the code itself is
    // kept and saved as chosen.
    bool monochromeOnly = false;

    std::string inputText;
    int inputMaxColumn = kUsualInputMaxColumn;
    int inputStartCol = 1;

    // Key poll without waiting: the key that is waiting, or "" when there is none.
    std::string pollKey();
    // Waits for one key, but at most the given seconds: "" when none came by then.
    std::string readKeyWithin(double seconds);
    // Waits for one key and returns it whole (an extended key as its two characters).
    std::string readKey();
    // Single-key read: waits; an extended key gives the zero character alone.
    std::string waitKey();
    // The column limit back to the usual 77, after a prompt with a limit of its own.
    void resetInputLimit() { inputMaxColumn = kUsualInputMaxColumn; }
    void beep();
    void pause(double seconds);
    // Brings the screen to the terminal now. The terminal shows it by itself only when a key
    // is awaited or a pause begins: this is for what must be seen before a step that may take
    // a while (a save) or that ends the run.
    void showNow();
    // Sounds the bells that writing code 7 asked for. Every write, read and pause of the
    // console does this; code that writes to the screen directly gets them at the next one.
    void playBells();

    void setColor(ColorPair pair) { screen.setColor(pair.fg, pair.bg); }
    void setColor(int fg, int bg) { screen.setColor(fg, bg); }
    void clearScreen() { screen.clear(); }
    // Cursor to (row, column), then the text as one piece.
    void writeAt(int row, int column, std::string_view text);
    // The text as one piece at the cursor.
    void write(std::string_view text);
    // A stored text (a name, a line, a disclaimer from a file) as one piece at the cursor, its
    // control codes drawn as their glyphs: a code 11 in a customer name must not move the
    // screen's text, nor a code 7 beep on every redraw. What is typed never holds one.
    void writeStored(std::string_view text) { screen.writeGlyphs(text); }
    void newLine() { screen.newLine(); }
};

// Sets the four pairs from the scheme code "1", "2" or "3"; any other code sets nothing.
// With `monochromeOnly` the pairs are those of "1" whatever the code. Returns whether the code
// was one of the three.
bool applyColorScheme(Console& console, std::string_view code);

// The environment variable that asks for no colours, when it is set and not empty.
inline constexpr const char* kNoColorVariable = "NO_COLOR";
inline bool noColorWanted(const char* value) {
    return value != nullptr && value[0] != '\0';
}

void flashStatusLine(Console& console);
void clearLowerRows(Console& console);
void clearStatusLine(Console& console);

}  // namespace quentaro
