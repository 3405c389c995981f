// Terminal input turned into PC keys, with no terminal in sight: the key codes that ncurses
// decodes, the escape sequences its terminfo entry does not know, Alt with a key, and typed
// Unicode characters as their code-page-437 byte. The ncurses back-end reads the terminal and
// feeds what it reads in here; this file makes no ncurses call.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quentaro {

// The PC key for a key code that ncurses decoded (KEY_UP, KEY_F(1), ...): "" when the program
// has no use for it.
std::string pcKeyForCursesKey(int keyCode);
// The PC key for an extended terminfo key name ("kLFT5" is Ctrl+Left): "" when there is none.
std::string pcKeyForTerminfoName(std::string_view name);
// Alt with a letter or digit (or "-" and "="), as the PC gives it: zero and the Alt scan code.
std::optional<std::string> altKey(int ch);
// The PC key for an escape sequence that the terminfo entry did not know, given as the bytes
// after the 27 ("[1~", "[1;5D", "OH", the keypad's "OM" and "Op"): "" when it is to be dropped.
std::string pcKeyForEscapeSequence(std::string_view sequence);
// Whether a byte ends a sequence that began with "[" (or, after "O", any byte does).
bool endsEscapeSequence(std::string_view sequence);

// One event of the terminal as ncurses gives it: a character (its Unicode value) or a key code.
struct TerminalEvent {
    int value = 0;
    bool isKeyCode = false;
};

// Turns events into PC keys, one at a time. A 27 is not always Escape: Alt+key, sequences the
// terminfo entry does not know and split sequences begin with it too, so after a 27 the
// decoder asks for what follows (readOn) before it decides.
class KeyDecoder {
  public:
    // How the terminal is to be read for the next event.
    enum class ReadOn {
        AsCallerWants,  // nothing is under way
        AtOnce,         // after a 27, without waiting: ncurses has waited the escape delay
        WithinDelay,    // inside a sequence: wait at most the escape delay for its next byte
    };
    struct Step {
        std::optional<std::string> key;  // the PC key that an event completed
        bool refused = false;            // a typed character the program cannot take: beep
        // The event only ended what was under way (a key code right after a 27 makes the 27 an
        // Escape): feed it again for the next key.
        bool again = false;
    };

    // A key code of the terminal's terminfo entry for an extended key name ("kLFT5").
    void addTerminfoKey(int keyCode, std::string_view name);
    Step feed(TerminalEvent event);
    // Nothing arrived within the wait that readOn asked for.
    Step nothingMore();
    ReadOn readOn() const;

  private:
    enum class State { Ground, AfterEscape, Sequence };
    std::optional<std::string> keyForCode(int keyCode) const;
    Step endSequence(std::optional<std::string> key);

    State state_ = State::Ground;
    std::string sequence_;
    std::map<int, std::string> terminfoKeys_;
};

}  // namespace quentaro
