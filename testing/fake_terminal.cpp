#include "testing/fake_terminal.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "console/terminal_signals.h"

namespace quentaro {

void FakeClock::advance(double by) {
    seconds = std::fmod(seconds + by, 86400.0);
    instant += by;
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

void FakeTerminal::pressWhilePrinterWaits(const std::string& key) {
    script_.push_back(Step{key, 0, true});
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
    if (keyHeldForPrinter()) {
        // Not pressed yet: the program has not waited for the printer.
        if (waitMs < 0) {
            throw KeysExhausted();
        }
        return "";
    }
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

std::string FakeTerminal::readKeyOrReady(const TextScreen& screen, int waitMs, pollfd* fds,
                                         int count) {
    ++printerWaits_;
    row16AtPrinterWait = screen.rowUtf8(16);
    for (int i = 0; i < count; ++i) {
        fds[i].revents = 0;
    }
    const bool held = keyHeldForPrinter();
    if (held) {
        present(screen);
    } else if (std::string key = readKey(screen, 0); !key.empty()) {
        return key;  // a key already waiting comes first
    }
    // The printer is real: its descriptors are polled for as long as the program said. A key
    // held for the printer comes when they are not ready at once.
    if (pollWatchingSignals(fds, count, held ? 0 : waitMs) == 0 && held) {
        std::string key = script_.front().key;
        script_.pop_front();
        return key;
    }
    return "";
}

void FakeTerminal::pause(const TextScreen& screen, double seconds) {
    present(screen);
    pausedSeconds_ += seconds;
    if (clock_ != nullptr) {
        clock_->advance(seconds);
    }
}

}  // namespace quentaro
