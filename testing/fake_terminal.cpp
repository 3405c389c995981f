#include "testing/fake_terminal.h"

#include <cmath>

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

std::string FakeTerminal::readKey(const TextScreen& /*screen*/, int waitMs) {
    ++presents_;
    double wait = waitMs < 0 ? 0.05 : waitMs / 1000.0;
    while (!script_.empty() && script_.front().gap > 0) {
        Step& step = script_.front();
        if (waitMs < 0) {
            // A blocking read sits through the whole quiet stretch.
            if (clock_ != nullptr) {
                clock_->advance(step.gap);
            }
            script_.pop_front();
            continue;
        }
        if (clock_ != nullptr) {
            clock_->advance(wait);
        }
        step.gap -= wait;
        if (step.gap <= 1e-9) {
            script_.pop_front();
        }
        return "";
    }
    if (script_.empty()) {
        if (waitMs < 0 || ++emptyPolls_ > emptyPollsAllowed) {
            throw KeysExhausted();
        }
        if (clock_ != nullptr) {
            clock_->advance(wait);
        }
        return "";
    }
    std::string key = script_.front().key;
    script_.pop_front();
    return key;
}

void FakeTerminal::pause(const TextScreen& /*screen*/, double seconds) {
    ++presents_;
    pausedSeconds_ += seconds;
    if (clock_ != nullptr) {
        clock_->advance(seconds);
    }
}

}  // namespace quentaro
