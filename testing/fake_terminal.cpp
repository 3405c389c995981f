#include "testing/fake_terminal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quentaro {

void FakeClock::advance(double by) {
    seconds = std::fmod(seconds + by, 86400.0);
}

void FakeTerminal::type(std::string_view text) {
    for (char c : text) {
        script_.push_back(Step{std::string(1, c), 0});
    }
}

void FakeTerminal::press(const std::string& key) {
    script_.push_back(Step{key, 0});
}

void FakeTerminal::idle(double seconds) {
    script_.push_back(Step{"", seconds});
}

int FakeTerminal::keysLeft() const {
    int n = 0;
    for (const Step& step : script_) {
        n += step.gap > 0 ? 0 : 1;
    }
    return n;
}

void FakeTerminal::present(const TextScreen& screen) {
    ++presents_;
    // A copy only when something changed: the print run shows the screen after every row.
    if (&screen != shownFrom_ || screen.version() != shownVersion_) {
        shown_ = screen;
        shownFrom_ = &screen;
        shownVersion_ = screen.version();
    }
}

void FakeTerminal::show(const TextScreen& screen) {
    present(screen);
}

std::string FakeTerminal::readKey(const TextScreen& screen, int waitMs) {
    present(screen);
    // The wait: quiet stretches pass on the clock until a key comes or the wait is over.
    double wait = waitMs < 0 ? std::numeric_limits<double>::infinity() : waitMs / 1000.0;
    while (!script_.empty() && script_.front().gap > 0) {
        Step& step = script_.front();
        double quiet = std::min(step.gap, wait);
        if (clock_ != nullptr) {
            clock_->advance(quiet);
        }
        step.gap -= quiet;
        wait -= quiet;
        if (step.gap > 1e-9) {
            return "";  // the wait ended inside the quiet stretch
        }
        script_.pop_front();
        if (wait <= 1e-9 && waitMs >= 0) {
            return "";  // it ended with the quiet stretch
        }
    }
    if (script_.empty()) {
        // A read that would wait for a key the script does not have ends the test: quiet
        // stretches are scripted with idle().
        if (waitMs != 0 || ++emptyPolls_ > emptyPollsAllowed) {
            throw KeysExhausted();
        }
        return "";
    }
    std::string key = script_.front().key;
    script_.pop_front();
    return key;
}

void FakeTerminal::pause(const TextScreen& screen, double seconds) {
    present(screen);
    pausedSeconds_ += seconds;
    if (clock_ != nullptr) {
        clock_->advance(seconds);
    }
}

}  // namespace quentaro
