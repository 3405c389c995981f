#include "console/terminal.h"

#include <poll.h>

#include <cstdio>
#include <ctime>

#include "console/terminal_signals.h"

namespace quentaro {

std::string Terminal::readKeyOrReady(const TextScreen& screen, int waitMs, pollfd* fds, int count) {
    for (int i = 0; i < count; ++i) {
        fds[i].revents = 0;
    }
    std::string key = readKey(screen, 0);
    if (key.empty()) {
        pollWatchingSignals(fds, count, waitMs);
    }
    return key;
}

std::string formatDate(const Date& date) {
    const int month = date.month % 100;
    const int day = date.day % 100;
    const int year = date.year % 10000;
    if (month < 0 || day < 0 || year < 0) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, day, year);
        return text;
    }
    // A print run asks for every copy: without the formatting machinery.
    auto digit = [](int value) { return static_cast<char>('0' + value % 10); };
    const char text[10] = {digit(month / 10),  digit(month),      '-',
                           digit(day / 10),    digit(day),        '-',
                           digit(year / 1000), digit(year / 100), digit(year / 10),
                           digit(year)};
    return std::string(text, sizeof text);
}

Date SystemClock::today() {
    // Within one second the date cannot change; a print run asks for every copy.
    std::time_t now = std::time(nullptr);
    if (now != second_) {
        std::tm local{};
        localtime_r(&now, &local);
        date_ = Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
        second_ = now;
    }
    return date_;
}

double SystemClock::secondsOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
           static_cast<double>(now.tv_nsec) / 1e9;
}

std::time_t SystemClock::now() {
    return std::time(nullptr);
}

}  // namespace quentaro
