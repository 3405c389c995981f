// The calendar of the lines' dates: the one MM/DD/YY reader and the two-digit years' window.
#include "model/calendar.h"

#include <gtest/gtest.h>

#include <string>

namespace quentaro {
namespace {

TEST(LineDate, ReadsOnlyRealDaysTypedAsMMDDYY) {
    struct Case {
        std::string text;
        bool reads;
        Date date;
    };
    const Case cases[] = {
        {"03/31/89", true, {1989, 3, 31}},
        {"01/01/80", true, {1980, 1, 1}},  // 80-99: 19YY
        {"12/31/99", true, {1999, 12, 31}},
        {"01/01/00", true, {2000, 1, 1}},  // 00-79: 20YY
        {"12/31/79", true, {2079, 12, 31}},
        {"02/29/00", true, {2000, 2, 29}},  // 2000 is a leap year
        {"02/29/88", true, {1988, 2, 29}},
        {"02/29/89", false, {}},
        {"02/29/24", true, {2024, 2, 29}},
        {"02/29/23", false, {}},
        {"04/31/89", false, {}},
        {"13/45/99", false, {}},
        {"00/10/89", false, {}},
        {"03/00/89", false, {}},
        {"1/2/3", false, {}},
        {"", false, {}},
        {"        ", false, {}},
        {" 3/15/89", false, {}},
        {"03-15-89", false, {}},
        {"03/15/1989", false, {}},
        {"3/15/89 ", false, {}},
        {"O3/15/89", false, {}},
        {"03/1a/89", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        const std::optional<Date> date = readLineDate(c.text);
        ASSERT_EQ(date.has_value(), c.reads);
        if (c.reads) {
            EXPECT_EQ(date->year, c.date.year);
            EXPECT_EQ(date->month, c.date.month);
            EXPECT_EQ(date->day, c.date.day);
            EXPECT_EQ(lineDateText(*date), c.text);
        }
    }
}

TEST(LineDate, TwoDigitYearsStandFor1980To2079) {
    EXPECT_EQ(yearOfTwoDigits(80), 1980);
    EXPECT_EQ(yearOfTwoDigits(99), 1999);
    EXPECT_EQ(yearOfTwoDigits(0), 2000);
    EXPECT_EQ(yearOfTwoDigits(79), 2079);
    EXPECT_EQ(lineDateText({2005, 1, 2}), "01/02/05");
    EXPECT_EQ(lineDateText({1980, 12, 31}), "12/31/80");
}

TEST(LineDate, CalendarDays) {
    EXPECT_TRUE(isCalendarDay(2000, 2, 29));
    EXPECT_FALSE(isCalendarDay(2100, 2, 29));  // a century year not divisible by 400
    EXPECT_TRUE(isCalendarDay(2026, 12, 31));
    EXPECT_FALSE(isCalendarDay(2026, 11, 31));
    EXPECT_FALSE(isCalendarDay(2026, 0, 1));
    EXPECT_FALSE(isCalendarDay(2026, 13, 1));
    EXPECT_FALSE(isCalendarDay(2026, 1, 0));
    EXPECT_FALSE(isCalendarDay(2026, 1, 32));
    EXPECT_FALSE(isCalendarDay(2026, -1, 5));
}

}  // namespace
}  // namespace quentaro
