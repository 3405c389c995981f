// The real terminal: the TextScreen copied to an ncursesw screen, terminal keys turned into PC
// keys, and the terminal given back as it was on every way out.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/key_decoder.h"
#include "console/terminal.h"
#include "console/terminal_signals.h"
#include "console/text_screen.h"

struct screen;  // ncurses' SCREEN, kept out of this header with all of curses.h's macros

namespace quentaro {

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
    // they are not a terminal, the terminal type is unknown or it cannot place the cursor.
    CursesTerminal();
    ~CursesTerminal() override;
    CursesTerminal(const CursesTerminal&) = delete;
    CursesTerminal& operator=(const CursesTerminal&) = delete;

    std::string readKey(const TextScreen& screen, int waitMs) override;
    std::string readKeyOrReady(const TextScreen& screen, int waitMs, pollfd* fds,
                               int count) override;
    void beep() override;
    void pause(const TextScreen& screen, double seconds) override;
    void show(const TextScreen& screen) override;

    // Gives the terminal back (endwin) and removes the signal handlers; safe to call twice.
    void shutdown();

    ColorMode colorMode() const { return colorMode_; }

  private:
    void setUpColors();
    void learnTerminfoKeys();
    void present(const TextScreen& screen);
    void drawRow(int row, const std::array<Cell, TextScreen::kColumns>& cells);
    void showEnlargeRequest();
    bool largeEnough() const;
    // Acts on the signal flags: throws TerminalSignal, applies a resize.
    void checkSignals();
    void applyResize();
    // Waits until standard input is readable (when watchInput), one of the other descriptors
    // is ready, a signal arrives, or timeoutMs pass (negative: no limit).
    enum class Wake { Input, Ready, Signal, TimeUp };
    Wake waitForEvent(int timeoutMs, bool watchInput, pollfd* fds = nullptr, int count = 0);
    // Reads one ncurses event, waiting at most timeoutMs; false when none came.
    bool nextEvent(int timeoutMs, TerminalEvent& event);
    // Decodes what ncurses holds, reading on as long as a sequence is under way; nothing when
    // ncurses has no more, or when what it had was dropped or refused.
    std::optional<std::string> readQueuedKey();
    // While the terminal is too small: keys stay waiting, the descriptors are waited for as long
    // as the caller said. True when the wait is over (a descriptor ready, the time up).
    bool waitWhileTooSmall(int waitMs, std::chrono::steady_clock::time_point start, pollfd* fds,
                           int count);
    // A zero wait asks the terminal at most once a millisecond: true when it did so just now
    // and nothing is waiting in ncurses.
    bool lookedJustNow(bool underWay) const;
    // One poll for input, a descriptor, a signal or the end of the wait; false when a
    // descriptor is ready or the time is up. `emptyWakeups` counts the wakes for input that
    // brought no key.
    bool waitForInput(int waitMs, std::chrono::steady_clock::time_point start, pollfd* fds,
                      int count, int& emptyWakeups);

    std::unique_ptr<SignalHandlers> signals_;
    ::screen* screen_ = nullptr;
    bool active_ = false;
    ColorMode colorMode_ = ColorMode::None;
    int escapeDelayMs_ = 25;
    KeyDecoder decoder_;
    // An event that ended the key before it and is still to be decoded.
    std::optional<TerminalEvent> replay_;
    // False once ncurses has said it holds no key: then only the terminal can bring one.
    bool inputQueued_ = true;
    // When the terminal was last asked for input.
    std::chrono::steady_clock::time_point lastLook_{};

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
