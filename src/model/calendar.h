// The calendar of the statement lines' dates: a date is kept as MM/DD/YY, and its two-digit
// year stands for a year of 1980 to 2079.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/terminal.h"

namespace quentaro {

// The years a two-digit year stands for: 80 to 99 are 1980 to 1999, 00 to 79 are 2000 to 2079.
inline constexpr int kFirstLineDateYear = 1980;
inline constexpr int kLastLineDateYear = 2079;

// The year of a two-digit year (0 to 99).
int yearOfTwoDigits(int twoDigits);

// Whether the year, month and day name a day of the (Gregorian) calendar.
bool isCalendarDay(int year, int month, int day);

// A date typed as MM/DD/YY: exactly two digits, "/", two digits, "/", two digits, naming a real
// day of the calendar. Anything else ("13/45/99", "1/2/3", a blank text) does not read as a
// date. The one reader of the lines' dates: the aging and --as-of read them with it.
std::optional<Date> readLineDate(std::string_view text);

// The MM/DD/YY text of a day whose year lies in kFirstLineDateYear..kLastLineDateYear.
std::string lineDateText(const Date& date);

}  // namespace quentaro
