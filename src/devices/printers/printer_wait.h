// The clock and the waits of the printer destinations that wait for a device or a command.
#pragma once

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "console/terminal_signals.h"
#include "model/printer_port.h"

namespace quentaro {

// Seconds on a clock that never goes back.
inline double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Whole milliseconds for poll(), rounded.
inline int milliseconds(double seconds) {
    return static_cast<int>(std::clamp(seconds * 1000.0 + 0.5, 0.0, 1e9));
}

inline void sleepSeconds(double seconds) {
    timespec pause{};
    pause.tv_sec = static_cast<time_t>(seconds);
    pause.tv_nsec = static_cast<long>((seconds - double(pause.tv_sec)) * 1e9);
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// Waits until one of the printer's descriptors is ready or timeoutMs pass, in one poll() that
// also watches the signal pipe and, with keys, the keyboard: a key throws PrintStopped, an end
// signal TerminalSignal.
inline void waitForPrinter(StopKeys* keys, pollfd* fds, int count, int timeoutMs) {
    if (keys == nullptr) {
        pollWatchingSignals(fds, count, timeoutMs);
    } else if (keys->waitForKey(fds, count, timeoutMs)) {
        throw PrintStopped{};
    }
}

}  // namespace quentaro
