// The ports to the outside world that every screen uses: the terminal and the clock.
#pragma once

#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/text_screen.h"

struct pollfd;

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
    // The same, and it also ends, with "", once one of the descriptors is ready (their revents
    // say how): for a print run, which waits for its printer and a key at once. A key already
    // waiting comes first; an end signal throws TerminalSignal. This base waits for the
    // descriptors alone, after a look for a key.
    virtual std::string readKeyOrReady(const TextScreen& screen, int waitMs, pollfd* fds,
                                       int count);
    virtual void beep() = 0;
    // Shows the screen and waits; keys typed meanwhile stay waiting.
    virtual void pause(const TextScreen& screen, double seconds) = 0;
    // Shows the screen now (only what changed), without reading a key or waiting. A terminal
    // without a screen (batch printing) has nothing to show.
    virtual void show(const TextScreen& /*screen*/) {}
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
    // The instant as seconds since the epoch (a mail's Date; the zone is the system's).
    virtual std::time_t now() = 0;
};

// "MM-DD-YYYY", as the main menu shows the date.
std::string formatDate(const Date& date);

class SystemClock : public Clock {
  public:
    Date today() override;
    double secondsOfDay() override;
    std::time_t now() override;

  private:
    std::time_t second_ = -1;  // the second date_ was read in
    Date date_;
};

// A clock whose day is the one given (the day a month-end command is run for, --as-of), its
// time of day and its instant the other clock's; without a day, the other clock itself.
class AsOfClock : public Clock {
  public:
    AsOfClock(Clock& clock, std::optional<Date> day) : clock_(clock), day_(day) {}
    Date today() override { return day_ ? *day_ : clock_.today(); }
    double secondsOfDay() override { return clock_.secondsOfDay(); }
    std::time_t now() override { return clock_.now(); }

  private:
    Clock& clock_;
    std::optional<Date> day_;
};

}  // namespace quentaro
