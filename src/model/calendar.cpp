#include "model/calendar.h"

#include <chrono>

#include "console/text.h"

namespace quentaro {

namespace {

int twoDigits(std::string_view text, std::size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

}  // namespace

int yearOfTwoDigits(int twoDigits) {
    return twoDigits >= kFirstLineDateYear % 100 ? 1900 + twoDigits : 2000 + twoDigits;
}

bool isCalendarDay(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1 || day > 31) {
        return false;
    }
    using namespace std::chrono;
    return year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                          std::chrono::day{static_cast<unsigned>(day)}}
        .ok();
}

std::optional<Date> readLineDate(std::string_view text) {
    if (text.size() != 8 || text[2] != '/' || text[5] != '/') {
        return std::nullopt;
    }
    for (std::size_t at : {0, 1, 3, 4, 6, 7}) {
        if (!isDigit(text[at])) {
            return std::nullopt;
        }
    }
    const Date date{yearOfTwoDigits(twoDigits(text, 6)), twoDigits(text, 0), twoDigits(text, 3)};
    if (!isCalendarDay(date.year, date.month, date.day)) {
        return std::nullopt;
    }
    return date;
}

std::string lineDateText(const Date& date) {
    const auto twoDigits = [](int value) {
        const int v = value % 100;
        return std::string{char('0' + v / 10), char('0' + v % 10)};
    };
    return twoDigits(date.month) + "/" + twoDigits(date.day) + "/" + twoDigits(date.year);
}

}  // namespace quentaro
