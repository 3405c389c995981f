// The real terminal: the TextScreen copied to an ncursesw screen, terminal keys turned into PC
// keys, and the terminal given back as it was on every way out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal.h"
#include "console/text_screen.h"

struct screen;  // ncurses' SCREEN, kept out of this header with all of curses.h's macros

namespace quentaro {

// SIGTERM, SIGHUP, SIGINT or SIGQUIT arrived: the terminal is to be given back and the
// program ended with status 128 + signal. Not a std::exception, so no screen swallows it.
struct TerminalSignal {
    int signal;
};

// The PC key for a key code that ncurses decoded (KEY_UP, KEY_F(1), ...): "" when the program
// has no use for it.
std::string pcKeyForCursesKey(int keyCode);
// Alt with a letter or digit (or "-" and "="), as the PC gives it: zero and the Alt scan code.
std::optional<std::string> altKey(int ch);
// The PC key for an escape sequence that the terminfo entry did not know, given as the bytes
// after the 27 ("[1~", "[1;5D", "OH"): "" when it is to be dropped.
std::string pcKeyForEscapeSequence(std::string_view sequence);
// Whether a byte ends a sequence that began with "[" (or, after "O", any byte does).
bool endsEscapeSequence(std::string_view sequence);

// Colour numbering of the real terminal. With 16 or more colours every PC (fg, bg) gets its
// own pair with the bright foregrounds as colours 8..15; with 8 colours bright is A_BOLD and
// the numbering puts light grey on black at pair 0.
struct CursesColor {
    short pair = 0;
    bool bold = false;
};
enum class ColorMode { Sixteen, Eight, None };
CursesColor cursesColor(ColorMode mode, int fg, int bg);
// The terminal's colour index (0 black, 1 red, ...) of a PC colour (0 black, 1 blue, ...).
int cursesColorIndex(int pcColor);

class CursesTerminal : public Terminal {
  public:
    // Takes over the terminal on standard input and output. Throws std::runtime_error when
    // they are not a terminal or the terminal type is unknown.
    CursesTerminal();
    ~CursesTerminal() override;
    CursesTerminal(const CursesTerminal&) = delete;
    CursesTerminal& operator=(const CursesTerminal&) = delete;

    std::string readKey(const TextScreen& screen, int waitMs) override;
    void beep() override;
    void pause(const TextScreen& screen, double seconds) override;

    // Gives the terminal back (endwin) and removes the signal handlers; safe to call twice.
    void shutdown();

    ColorMode colorMode() const { return colorMode_; }

  private:
    void present(const TextScreen& screen);
    void drawRow(int row, const std::array<Cell, TextScreen::kColumns>& cells);
    void showEnlargeRequest();
    bool largeEnough() const;
    // Acts on the signal flags: throws TerminalSignal, applies a resize.
    void checkSignals();
    void applyResize();
    // Waits until standard input is readable (when watchInput), a signal arrives, or timeoutMs
    // pass (negative: no limit).
    enum class Wake { Input, Signal, TimeUp };
    Wake waitForEvent(int timeoutMs, bool watchInput);
    // Reads one ncurses key event within timeoutMs: a character (isKey false) or a key code.
    bool nextEvent(int timeoutMs, int& value, bool& isKey);
    std::optional<std::string> readEscape();
    std::optional<std::string> translate(int value, bool isKey);

    ::screen* screen_ = nullptr;
    bool active_ = false;
    ColorMode colorMode_ = ColorMode::None;
    int escapeDelayMs_ = 25;
    // False once ncurses has said it holds no key: then only the terminal can bring one.
    bool inputQueued_ = true;

    // What the terminal shows now, to copy only the rows that changed.
    std::array<std::array<Cell, TextScreen::kColumns>, TextScreen::kRows> shown_{};
    bool shownValid_ = false;
    const TextScreen* lastScreen_ = nullptr;
    std::uint64_t lastVersion_ = 0;
    int cursorRow_ = -1;
    int cursorColumn_ = -1;
    int cursorVisibility_ = -1;
    bool enlargeShown_ = false;
};

}  // namespace quentaro
