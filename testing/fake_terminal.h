// Test doubles of the terminal and the clock: a scripted keyboard and a settable clock.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/terminal.h"

namespace quentaro {

class FakeClock : public Clock {
  public:
    Date date{1989, 3, 15};
    double seconds = 10 * 3600;
    // Seconds since the epoch: 03/15/1989 10:00 UTC unless a test sets another.
    double instant = 605959200;
    Date today() override { return date; }
    double secondsOfDay() override { return seconds; }
    std::time_t now() override { return static_cast<std::time_t>(instant); }
    // Moves the time of day on, wrapping at midnight, and the instant with it.
    void advance(double by);
};

// The end of a test's key script: the program asked for a key that the script does not have.
struct KeysExhausted : std::runtime_error {
    KeysExhausted() : std::runtime_error("the key script is exhausted") {}
};

// A scripted keyboard for screen tests. The keys of the script are all waiting at once, except
// where a quiet stretch (idle) stands between them: a read waits through it as far as its wait
// goes, and the fake clock moves on with it and with every pause. A key may also be held back
// for the moment the program waits for a slow printer (pressWhilePrinterWaits): the waits for
// a printer's descriptors (readKeyOrReady) poll them for real, after a zero-wait readKey.
class FakeTerminal : public Terminal {
  public:
    explicit FakeTerminal(FakeClock* clock = nullptr) : clock_(clock) {}

    // Each byte of the text is one key.
    void type(std::string_view text);
    // One key, for example keys::kF1.
    void press(const std::string& key);
    // A stretch of the given seconds in which no key arrives.
    void idle(double seconds);
    // One key, pressed once the program waits for a printer that takes nothing: reads and
    // polls find no key until a wait for the printer finds none of its descriptors ready at
    // once; that wait gets the key. A read that waits for a key before then ends the script.
    void pressWhilePrinterWaits(const std::string& key);
    // Polls without waiting that may find no key after the script has run out, before
    // KeysExhausted; a read that waits then throws it at once.
    int emptyPollsAllowed = 200;

    int beeps() const { return beeps_; }
    int keysLeft() const;
    double pausedSeconds() const { return pausedSeconds_; }
    // How many times the screen was shown (each readKey, pause and show shows it).
    int presents() const { return presents_; }
    // The screen as it was when it was last shown: what the user could see.
    const TextScreen& shown() const { return shown_; }
    // How many times the program waited for a printer's descriptors (readKeyOrReady).
    int printerWaits() const { return printerWaits_; }
    // The screen's row 16 at the last of those waits.
    std::string row16AtPrinterWait;

    std::string readKey(const TextScreen& screen, int waitMs) override;
    std::string readKeyOrReady(const TextScreen& screen, int waitMs, pollfd* fds,
                               int count) override;
    void beep() override { ++beeps_; }
    void pause(const TextScreen& screen, double seconds) override;
    void show(const TextScreen& screen) override;

  private:
    void present(const TextScreen& screen);

    struct Step {
        std::string key;
        double gap = 0;           // > 0: no key for this long
        bool forPrinter = false;  // held back until a printer makes the program wait
    };
    bool keyHeldForPrinter() const { return !script_.empty() && script_.front().forPrinter; }
    std::deque<Step> script_;
    FakeClock* clock_;
    int beeps_ = 0;
    int presents_ = 0;
    int emptyPolls_ = 0;
    int printerWaits_ = 0;
    double pausedSeconds_ = 0;
    TextScreen shown_;
    const TextScreen* shownFrom_ = nullptr;
    std::uint64_t shownVersion_ = 0;
};

}  // namespace quentaro
