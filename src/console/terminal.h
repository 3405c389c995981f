// The ports to the outside world that every screen uses: the terminal and the clock.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/text_screen.h"

namespace quentaro {

// PC keys are texts of 0, 1 or 2 characters, as the old key poll gave them: "" no key, "a",
// "\r" Enter, "\x1b" Escape, or a zero byte followed by the scan code ("\0H" cursor up).
namespace keys {
inline const std::string kNone;
inline const std::string kEnter = "\r";
inline const std::string kEscape = "\x1b";
inline const std::string kBackspace = "\b";
inline std::string extended(int scanCode) {
    return std::string(1, '\0') + char(scanCode);
}
inline const std::string kUp = extended(72);
inline const std::string kDown = extended(80);
inline const std::string kLeft = extended(75);
inline const std::string kRight = extended(77);
inline const std::string kHome = extended(71);
inline const std::string kEnd = extended(79);
inline const std::string kDelete = extended(83);
inline const std::string kF1 = extended(59);
inline const std::string kF2 = extended(60);
inline const std::string kF3 = extended(61);
inline const std::string kF4 = extended(62);
inline const std::string kF5 = extended(63);
inline const std::string kF6 = extended(64);
}  // namespace keys

class Terminal {
  public:
    virtual ~Terminal() = default;
    // Shows the screen (only what changed), then returns the next key, or "" when none
    // arrives within waitMs milliseconds. A negative waitMs waits as long as it takes.
    virtual std::string readKey(const TextScreen& screen, int waitMs) = 0;
    virtual void beep() = 0;
    // Shows the screen and waits; keys typed meanwhile stay waiting.
    virtual void pause(const TextScreen& screen, double seconds) = 0;
};

struct Date {
    int year = 1989;
    int month = 3;
    int day = 15;
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual Date today() = 0;
    // Seconds since midnight, with fraction.
    virtual double secondsOfDay() = 0;
};

// "MM-DD-YYYY", as the main menu shows the date.
std::string formatDate(const Date& date);

class SystemClock : public Clock {
  public:
    Date today() override;
    double secondsOfDay() override;
};

class FakeClock : public Clock {
  public:
    Date date{1989, 3, 15};
    double seconds = 10 * 3600;
    Date today() override { return date; }
    double secondsOfDay() override { return seconds; }
    // Moves the time of day on, wrapping at midnight.
    void advance(double by);
};

// The end of a test's key script: the program asked for a key that the script does not have.
struct KeysExhausted : std::runtime_error {
    KeysExhausted() : std::runtime_error("the key script is exhausted") {}
};

// A scripted keyboard for screen tests. Empty polls and pauses advance the fake clock.
class FakeTerminal : public Terminal {
  public:
    explicit FakeTerminal(FakeClock* clock = nullptr) : clock_(clock) {}

    // Each byte of the text is one key.
    void type(std::string_view text);
    // One key, for example keys::kF1.
    void press(const std::string& key);
    // A stretch of the given seconds in which no key arrives.
    void idle(double seconds);
    // Polls that may find no key after the script has run out, before KeysExhausted.
    int emptyPollsAllowed = 200;

    int beeps() const { return beeps_; }
    int keysLeft() const;
    double pausedSeconds() const { return pausedSeconds_; }
    // How many times the screen was shown (each readKey and pause shows it).
    int presents() const { return presents_; }

    std::string readKey(const TextScreen& screen, int waitMs) override;
    void beep() override { ++beeps_; }
    void pause(const TextScreen& screen, double seconds) override;

  private:
    struct Step {
        std::string key;
        double gap = 0;  // > 0: no key for this long
    };
    std::deque<Step> script_;
    FakeClock* clock_;
    int beeps_ = 0;
    int presents_ = 0;
    int emptyPolls_ = 0;
    double pausedSeconds_ = 0;
};

}  // namespace quentaro
