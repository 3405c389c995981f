#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "console/terminal.h"

namespace quentaro {
namespace {

TEST(FormatDate, TwoDigitMonthAndDayAndFourDigitYear) {
    struct Case {
        Date date;
        const char* text;
    };
    const Case cases[] = {
        {{1989, 3, 15}, "03-15-1989"},     {{2024, 12, 1}, "12-01-2024"}, {{5, 1, 9}, "01-09-0005"},
        {{12345, 123, 131}, "23-31-2345"},  // what does not fit keeps its last digits
        {{-7, -2, 5}, "-2-05--007"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatDate(c.date), c.text);
    }
}

std::string localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return formatDate({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
}

TEST(SystemClock, TodayIsTheLocalDate) {
    SystemClock clock;
    // Read twice: the second comes from the same second, the first from the clock itself.
    for (int i = 0; i < 2; ++i) {
        const std::string before = localToday();
        const std::string today = formatDate(clock.today());
        const std::string after = localToday();
        if (before == after) {  // midnight did not pass meanwhile
            EXPECT_EQ(today, before);
        }
    }
}

}  // namespace
}  // namespace quentaro
