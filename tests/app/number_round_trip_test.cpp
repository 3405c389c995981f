// Every finite double the data files can hold reads back from the text the program writes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/numbers.h"

namespace quentaro {
namespace {

TEST(NumberRoundTrip, TheLargestDoublesReadBackFromTheirText) {
    const double largest = std::numeric_limits<double>::max();
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {largest, "1.797693134862316E+308"},
        {-largest, "-1.797693134862316E+308"},
        {std::nextafter(largest, 0.0), "1.797693134862316E+308"},
        {1.797693134862315e308, "1.797693134862315E+308"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numberFieldText(c.value), c.text);
        const double back = parseNumber(c.text);
        EXPECT_TRUE(std::isfinite(back));
        EXPECT_EQ(numberFieldText(back), c.text);
    }
    // Beyond what any double writes, a text still counts as 0.
    EXPECT_EQ(parseNumber("1.797693134862317E+308"), 0);
    EXPECT_EQ(parseNumber("200000000000000000E+291"), 0);
    EXPECT_EQ(parseNumber("1.7976931348623157D+308"), largest);
}

}  // namespace
}  // namespace quentaro
