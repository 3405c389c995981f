// The number text of the data files keeps a value to 16 digits for every amount a statement can
// sensibly hold, and once written it reads back as the same text; at the far ends of the double
// range the reading rules give 0.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model/numbers.h"

namespace quentaro {
namespace {

TEST(NumberRoundTrip, WrittenNumbersKeepSixteenDigitsAndThenStayTheSame) {
    std::mt19937_64 random(8);
    std::uniform_real_distribution<double> exponent(-290, 306);
    std::uniform_int_distribution<int> digits(1, 17);
    for (int i = 0; i < 20000; ++i) {
        // Values of every magnitude, and values of a few typed digits.
        double value = std::pow(10.0, exponent(random));
        if (i % 2 == 1) {
            const double scale = std::pow(10.0, digits(random) - 2);
            value = std::round(value / std::pow(10.0, std::floor(std::log10(value))) * scale) /
                    scale * std::pow(10.0, std::floor(exponent(random) / 10));
        }
        for (double v : {value, -value}) {
            // The text keeps 16 digits: the value read back is within a unit of the 16th digit,
            // and from there on writing and reading change nothing.
            const double back = parseNumber(numberFieldText(v));
            ASSERT_LE(std::fabs(back - v), std::fabs(v) * 1e-15) << v;
            const std::string text = numberFieldText(back);
            ASSERT_EQ(numberFieldText(parseNumber(text)), text) << v;
        }
    }
}

TEST(NumberRoundTrip, AtTheFarEndsTheRulesReadZero) {
    struct Case {
        double value;
        const char* text;
    };
    // The exponent of the last digit lies outside -306..306, or the value beyond the range.
    const Case cases[] = {
        {9e307, "9E+307"},
        {-9e307, "-9E+307"},
        {9e-292, "8.999999999999999E-292"},
        {1.7976931348623157e308, "1.797693134862316E+308"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(numberFieldText(c.value), c.text);
        EXPECT_EQ(parseNumber(c.text), 0) << c.text;
    }
}

}  // namespace
}  // namespace quentaro
