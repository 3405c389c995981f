// The plain amount text of the CSV files: the money pictures' rounding without the picture.
#include <gtest/gtest.h>

#include <limits>

#include "model/numbers.h"

namespace quentaro {
namespace {

TEST(PlainAmount, RoundsAsTheMoneyPictureAndKeepsEveryDigit) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0.00"},
        {-0.0, "0.00"},
        {0.5, "0.50"},
        {-5, "-5.00"},
        {1234.5, "1234.50"},
        {1.005, "1.01"},  // the 16-digit text is rounded, not the binary value
        {12.345, "12.35"},
        {-12.345, "-12.35"},
        {0.05, "0.05"},     // 5E-002 written out
        {-0.001, "-0.00"},  // as the picture keeps the sign of a negative that rounds to zero
        {999999.995, "1000000.00"},
        {99999999.99, "99999999.99"},
        {12345678.9, "12345678.90"},
        {1e15, "1000000000000000.00"},
        {1e20, "100000000000000000000.00"},
        {-1.5e-7, "-0.00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plainAmount(c.value), c.text) << c.value;
        // Where the wide picture shows the amount, both say the same.
        std::string money = MoneyFormat(c.value, kMoney9);
        if (money.find('%') == std::string::npos) {
            std::string digits;
            for (char ch : money) {
                if (ch != ' ' && ch != '$' && ch != ',') {
                    digits += ch;
                }
            }
            EXPECT_EQ(digits, c.text) << c.value;
        }
    }
    EXPECT_EQ(plainAmount(std::numeric_limits<double>::infinity()), "1.797693134862316E+308");
    EXPECT_EQ(plainAmount(-std::numeric_limits<double>::infinity()), "-1.797693134862316E+308");
}

}  // namespace
}  // namespace quentaro
