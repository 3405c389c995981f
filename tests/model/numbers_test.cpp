#include "model/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "console/run_error.h"

namespace quentaro {
namespace {

TEST(GeneralNumberFormat, DoubleTable) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {36, "36"},
        {-36, "-36"},
        {150.25, "150.25"},
        {-1234.5, "-1234.5"},
        {0.5, ".5"},
        {-0.5, "-.5"},
        {0.099, "9.9E-002"},
        {0.05, "5E-002"},
        {-0.05, "-5E-002"},
        {1e15, "1000000000000000"},
        {1e16, "1E+016"},
        {12345678901234568.0, "1.234567890123457E+016"},
        {99999999.99, "99999999.98999999"},
        {19.99, "19.99"},
        {1000000, "1000000"},
        {0.1, ".1"},
        {0.25, ".25"},
        {1.005, "1.005"},
        {123.456, "123.456"},
        // An exact half at the 17th digit goes to the even 16th digit.
        {1000000000000000.5, "1000000000000000"},
        {1000000000000001.5, "1000000000000002"},
        {1000000000000002.5, "1000000000000002"},
        {9007199254740993.0, "9007199254740992"},
        {1e300, "1E+300"},
        {-1.5e-300, "-1.5E-300"},
        {5e-324, "4.940656458412465E-324"},
        {0.09999999999999999, "9.999999999999999E-002"},
        {1.0 / 3, ".3333333333333333"},
        {2.0 / 3, ".6666666666666666"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(numberFieldText(c.value), c.text) << c.text;
        const std::string general = GeneralNumberFormat(c.value);
        const std::string sign = c.text[0] == '-' ? "" : " ";
        EXPECT_EQ(general, sign + c.text + " ") << c.text;
    }
}

TEST(GeneralNumberFormat, SinglesFromTheirExactValue) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.1f, ".1000000014901161"},
        {1.0f, "1"},
        {-2.5f, "-2.5"},
        {36.0f, "36"},
        {0.3f, ".300000011920929"},
        {16777216.0f, "16777216"},
        {1e20f, "1.000000020040877E+020"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(numberFieldText(c.value), c.text) << c.text;
    }
    EXPECT_EQ(GeneralNumberFormat(1.0f), " 1 ");
}

TEST(GeneralNumberFormat, Integers) {
    EXPECT_EQ(GeneralNumberFormat(53), " 53 ");
    EXPECT_EQ(GeneralNumberFormat(-3), "-3 ");
    EXPECT_EQ(GeneralNumberFormat(0), " 0 ");
    EXPECT_EQ(GeneralNumberFormat(std::int16_t{-32768}), "-32768 ");
    EXPECT_EQ(GeneralNumberFormat(std::int16_t{32767}), " 32767 ");
    EXPECT_EQ(numberFieldText(std::int16_t{36}), "36");
    EXPECT_EQ(numberFieldText(std::int16_t{-27}), "-27");
    EXPECT_EQ(GeneralNumberFormat(std::numeric_limits<int>::min()), "-2147483648 ");
}

TEST(GeneralNumberFormat, WholeNumbersGiveTheDigitsOfTheirExactValue) {
    // Every whole value below 1e16 reads as printf's "%.0f" writes it.
    std::vector<double> values = {1, 9, 10, 99, 100, 101, 999, 1000, 65535, 65536, 16777217};
    for (double p = 10; p < 1e16; p *= 10) {
        values.insert(values.end(), {p - 1, p, p + 1, 3 * p});
    }
    values.insert(values.end(), {9007199254740992.0, 9999999999999998.0, 1234567890123456.0});
    for (double value : values) {
        for (double signedValue : {value, -value}) {
            if (std::fabs(signedValue) >= 1e16) {
                continue;
            }
            char digits[32];
            std::snprintf(digits, sizeof digits, "%.0f", std::fabs(signedValue));
            const std::string expected = (signedValue < 0 ? "-" : " ") + std::string(digits) + " ";
            EXPECT_EQ(GeneralNumberFormat(signedValue), expected) << digits;
            EXPECT_EQ(GeneralNumberFormat(static_cast<float>(signedValue)),
                      GeneralNumberFormat(static_cast<double>(static_cast<float>(signedValue))));
        }
    }
}

TEST(GeneralNumberFormat, EdgeBlanks) {
    EXPECT_EQ(GeneralNumberFormat(53.0), " 53 ");
    EXPECT_EQ(GeneralNumberFormat(-3.0), "-3 ");
    EXPECT_EQ(GeneralNumberFormat(0.5), " .5 ");
}

TEST(MoneyFormat, Table) {
    struct Case {
        double value;
        const char* money8;
        const char* money9;
    };
    const Case cases[] = {
        {0, "      $0.00", "       $0.00"},
        {0.5, "      $0.50", "       $0.50"},
        {1234.5, "  $1,234.50", "   $1,234.50"},
        {999999.99, "$999,999.99", " $999,999.99"},
        {999999.995, "%999999.995 ", "%999999.995 "},
        {1000000, "%1000000 ", "%1000000 "},
        {-5, "     $-5.00", "      $-5.00"},
        {-99999.99, "$-99,999.99", " $-99,999.99"},
        {-100000, "%-100000 ", "$-100,000.00"},
        {-999999.99, "%-999999.99 ", "$-999,999.99"},
        // Rounding on the 16-digit text, half away from zero.
        {1.005, "      $1.01", "       $1.01"},
        {12.345, "     $12.35", "      $12.35"},
        {-1.005, "     $-1.01", "      $-1.01"},
        {0.995, "      $1.00", "       $1.00"},
        {0.994, "      $0.99", "       $0.99"},
        {99.995, "    $100.00", "     $100.00"},
        // A negative value that rounds to zero keeps its sign; minus zero has none.
        {-0.001, "     $-0.00", "      $-0.00"},
        {-0.0, "      $0.00", "       $0.00"},
        // Exponent texts are written out in plain digits.
        {0.05, "      $0.05", "       $0.05"},
        {0.005, "      $0.01", "       $0.01"},
        {0.0049, "      $0.00", "       $0.00"},
        {-0.099, "     $-0.10", "      $-0.10"},
        {1e-300, "      $0.00", "       $0.00"},
        {1e16, "%1E+016 ", "%1E+016 "},
        {99999999.99, "%99999999.98999999 ", "%99999999.98999999 "},
        {19.99, "     $19.99", "      $19.99"},
        {123456.78, "$123,456.78", " $123,456.78"},
        {1234567.5, "%1234567.5 ", "%1234567.5 "},
        {-12345.675, "$-12,345.68", " $-12,345.68"},
        {150.25, "    $150.25", "     $150.25"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MoneyFormat(c.value, kMoney8), c.money8) << c.value;
        EXPECT_EQ(MoneyFormat(c.value, kMoney9), c.money9) << c.value;
    }
}

TEST(MoneyFormat, PrefixIsCopied) {
    EXPECT_EQ(MoneyFormat(1234.5, "Balance Forward is  $$######,.##"),
              "Balance Forward is     $1,234.50");
    EXPECT_EQ(MoneyFormat(-5, "8) Charges   $$#####,.##"), "8) Charges        $-5.00");
    EXPECT_EQ(MoneyFormat(1000000, "8) Charges   $$#####,.##"), "8) Charges   %1000000 ");
    EXPECT_EQ(MoneyFormat(5, "No.$$##.##"), "No.  $5.00");
}

TEST(MoneyFormat, OtherFields) {
    // Without the comma no separators; fewer positions overflow sooner.
    EXPECT_EQ(MoneyFormat(1234.5, "$$#####.##"), "  $1234.50");
    EXPECT_EQ(MoneyFormat(12.5, "$$##.##"), " $12.50");
    EXPECT_EQ(MoneyFormat(123.5, "$$##.##"), "$123.50");
    EXPECT_EQ(MoneyFormat(1234.5, "$$##.##"), "%1234.5 ");
    EXPECT_EQ(MoneyFormat(1234567.891, "$$##########,.##"), "   $1,234,567.89");
    EXPECT_EQ(MoneyFormat(0, "$$.##"), "$0.00");
    EXPECT_EQ(MoneyFormat(10, "$$.##"), "%10 ");
}

// A sum beyond the double range never shows as "Inf" or "NaN": it is the largest double, in
// the overflow form of the picture.
TEST(MoneyFormat, AValueThatIsNotFiniteShowsTheOverflowFormOfTheLargestDouble) {
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(MoneyFormat(infinity, kMoney8), "%1.797693134862316E+308 ");
    EXPECT_EQ(MoneyFormat(-infinity, kMoney9), "%-1.797693134862316E+308 ");
    EXPECT_EQ(MoneyFormat(std::numeric_limits<double>::quiet_NaN(), "8) Charges   $$#####,.##"),
              "8) Charges   %1.797693134862316E+308 ");
    EXPECT_EQ(MoneyFormat(-std::numeric_limits<double>::quiet_NaN(), kMoney8),
              "%1.797693134862316E+308 ");
    EXPECT_EQ(GeneralNumberFormat(-infinity), "-1.797693134862316E+308 ");
}

TEST(ParseNumber, Table) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"", 0},
        {"-", 0},
        {".", 0},
        {"+", 0},
        {"abc", 0},
        {"12abc", 12},
        {"36", 36},
        {"+36", 36},
        {"-36", -36},
        {"150.25", 150.25},
        {".5", 0.5},
        {"5.", 5},
        {"-.5", -0.5},
        {"1.2.3", 1.2},
        {"1,234", 1},
        {"1 2", 1},
        {" 7", 0},
        {"5E", 0},
        {"5E+", 0},
        {"5e-", 0},
        {"5Ex", 0},
        {"5D", 0},
        {"5X", 5},
        {"5E2", 500},
        {"5e+2", 500},
        {"5D-2", 0.05},
        {"5d2x", 500},
        {"1.5E3", 1500},
        {"E5", 0},
        {".E5", 0},
        {"-E5", 0},
        {"99999999.99", 99999999.99},
        {"0.1", 0.1},
        {"19.99", 19.99},
        {"-1234.5", -1234.5},
        {"12345678901234568", 12345678901234568.0},
        // 18 mantissa digits are read, 19 are too many (leading zeros count).
        {"123456789012345678", 123456789012345678.0},
        {"1234567890123456789", 0},
        {"0000000000000000001", 0},
        {"000000000000000001", 1},
        {"1.23456789012345678", 1.23456789012345678},
        {"1.234567890123456789", 0},
        // The decimal exponent after moving the point behind the last digit: -306..306.
        {"1E306", 1e306},
        {"1E307", 0},
        {"10E306", 1e307},
        {"100E306", 1e308},
        {"1000E306", 0},
        {"1.5E307", 1.5e307},
        {"1E-306", 1e-306},
        {"1E-307", 0},
        {"0.1E-305", 1e-306},
        {"0.1E-306", 0},
        {".000000000000000001E324", 1e306},
        {"0.000000000000000001E324", 0},
        {"1E325", 0},
        {"1E99999999999999999999", 0},
        {"1E-99999999999999999999", 0},
        // Eighteen digits times 10^306 would not fit a double.
        {"999E306", 0},
        {"1.7E306", 1.7e306},
        {"&HFFFF", -1},
        {"&hff", 255},
        {"&H7FFF", 32767},
        {"&H8000", -32768},
        {"&H10000", 0},
        {"&H0000000000FFFF", -1},
        {"&H1G", 1},
        {"&HG", 0},
        {"&H", 0},
        {"&", 0},
        {"&O17", 15},
        {"&o17", 15},
        {"&Q17", 15},
        {"&q777", 511},
        {"&17", 15},
        {"&178", 15},
        {"&9", 0},
        {"&X1", 0},
        {"&177777", -1},
        {"&200000", 0},
        {"&B101", 5},
        {"&b1111111111111111", -1},
        {"&B10000000000000000", 0},
        {"&B102", 2},
        {"&B", 0},
        {"&H 1", 0},
        {"-&H10", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

// An amount typed at the entry and edit screens: a plain number with blanks around it, or
// nothing; anything else has no value and is asked again.
TEST(ParseTypedAmount, Table) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const std::optional<double> refused;
    const Case cases[] = {
        {"", 0},
        {"   ", 0},
        {"0", 0},
        {"  7", 7},
        {"7  ", 7},
        {" \t7 ", 7},
        {"150.25", 150.25},
        {"+36", 36},
        {"-36", -36},
        {".5", 0.5},
        {"5.", 5},
        {"-.5", -0.5},
        {"1.5E3", 1500},
        {"5e+2", 500},
        {"5D-2", 0.05},
        {"&HFFFF", -1},
        {"&h1f", 31},
        {"&O17", 15},
        {"&q17", 15},
        {"&B101", 5},
        {"&17", 15},
        // What the reading rules read as 0 though it is not a zero would drop out of the total.
        {"1234567890123456789", refused},
        {"12345678901234567890123456", refused},
        {"1e400", refused},
        {"1E-400", refused},
        {"-1D999", refused},
        {"999E306", refused},
        {"&H10000", refused},
        {"0000000000000000000000", 0},  // zeros beyond the 18 digits are still a zero
        {"0E400", 0},
        {"-0.000", 0},
        {"&H0", 0},
        {"123456789012345678", 123456789012345678.0},
        // Its 16-digit text in a file would read back as 0.
        {"1.7976931348623157E308", refused},
        {"9E307", refused},
        {"-9E-292", refused},  // written as -8.999999999999999E-292
        {"-1E-300", -1e-300},
        {"9.5E307", 9.5e307},
        {"1E-290", 1e-290},
        {"$1,250.00", refused},
        {"1,250.00", refused},
        {"$100", refused},
        {"12abc", refused},
        {"abc", refused},
        {"-", refused},
        {".", refused},
        {"+", refused},
        {"1.2.3", refused},
        {"1 2", refused},
        {"5E", refused},
        {"5E+", refused},
        {"5X", refused},
        {"E5", refused},
        {"&H", refused},
        {"&HFG", refused},
        {"&8", refused},
        {"&B2", refused},
        {"7\t", 7},
        {"- 5", refused},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseTypedAmount(c.text), c.value) << "[" << c.text << "]";
    }
}

TEST(ParseNumber, CorrectlyRounded) {
    EXPECT_EQ(parseNumber("0.3"), 0.3);
    EXPECT_EQ(parseNumber("2.2250738585072014E-290"), 2.2250738585072014E-290);
    EXPECT_EQ(parseNumber("2.2250738585072014E-306"), 0);
    EXPECT_EQ(parseNumber("9007199254740993"), 9007199254740992.0);
    EXPECT_EQ(parseNumber("9007199254740995"), 9007199254740996.0);
    EXPECT_TRUE(std::signbit(parseNumber("-0")));
}

TEST(ParseNumber, TypedTextSkipsLeadingBlanks) {
    EXPECT_EQ(parseTypedNumber("  7"), 7);
    EXPECT_EQ(parseTypedNumber("\t\n 12.5x"), 12.5);
    EXPECT_EQ(parseTypedNumber("   "), 0);
    EXPECT_EQ(parseTypedNumber("  &HFFFF"), -1);
    EXPECT_EQ(parseTypedNumber("\r7"), 0);
}

TEST(ParseNumber, NastyInputsNeverFailOrOverread) {
    const std::string longDigits(100000, '9');
    EXPECT_EQ(parseNumber(longDigits), 0);
    EXPECT_EQ(parseNumber("." + longDigits), 0);
    EXPECT_EQ(parseNumber("1E" + longDigits), 0);
    EXPECT_EQ(parseNumber("&H" + longDigits), 0);
    EXPECT_EQ(parseNumber("&B" + std::string(100000, '0')), 0);
    EXPECT_EQ(parseNumber(std::string(100000, '0') + "1"), 0);
    EXPECT_EQ(parseNumber(std::string("12\0"
                                      "34",
                                      5)),
              12);
    EXPECT_EQ(parseNumber(std::string("\0"
                                      "5",
                                      2)),
              0);
    EXPECT_EQ(parseNumber(std::string("&H\0"
                                      "F",
                                      4)),
              0);
    EXPECT_EQ(parseNumber(std::string("5E\0"
                                      "1",
                                      4)),
              0);

    // A view cut inside a longer buffer stops at its end.
    const char buffer[] = "12345E2";
    EXPECT_EQ(parseNumber(std::string_view(buffer, 2)), 12);
    EXPECT_EQ(parseNumber(std::string_view(buffer, 6)), 0);
    EXPECT_EQ(parseNumber(std::string_view("&HFFFF", 4)), 255);

    // Every short text of awkward bytes: no crash, and always a finite value.
    const char alphabet[] = {'0', '9', '.', '+', '-', 'E',  'd',
                             '&', 'H', 'b', 'F', ' ', '\0', '\xff'};
    std::string text;
    for (char a : alphabet) {
        for (char b : alphabet) {
            for (char c : alphabet) {
                for (char d : alphabet) {
                    text = {a, b, c, d};
                    for (std::size_t n = 0; n <= text.size(); ++n) {
                        ASSERT_TRUE(std::isfinite(parseNumber(std::string_view(text.data(), n))));
                    }
                }
            }
        }
    }
}

TEST(Conversions, ToInteger16HalfToEven) {
    struct Case {
        double value;
        std::int16_t result;
    };
    const Case cases[] = {
        {0, 0},           {27, 27},         {2.5, 2},           {3.5, 4},
        {-2.5, -2},       {-3.5, -4},       {0.5, 0},           {1.5, 2},
        {2.4999, 2},      {2.5001, 3},      {-0.4, 0},          {32767, 32767},
        {32767.4, 32767}, {-32768, -32768}, {-32768.5, -32768}, {-32767.5, -32768},
        {32766.5, 32766},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toInteger16(c.value), c.result) << c.value;
    }
}

TEST(Conversions, ToInteger16OutOfRangeIsError6) {
    const double bad[] = {32767.5,
                          32768,
                          -32768.6,
                          -32769,
                          1e300,
                          -1e300,
                          std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
    for (double value : bad) {
        try {
            toInteger16(value);
            ADD_FAILURE() << value;
        } catch (const RunError& e) {
            EXPECT_EQ(e.number, 6) << value;
        }
    }
}

TEST(Conversions, ToSingle) {
    EXPECT_EQ(toSingle(0.1), 0.1f);
    EXPECT_EQ(toSingle(3), 3.0f);
    EXPECT_EQ(toSingle(-1e30), -1e30f);
    const double floatMax = std::numeric_limits<float>::max();
    EXPECT_EQ(toSingle(floatMax), std::numeric_limits<float>::max());
    // Just below the half unit above the largest single still rounds to it.
    EXPECT_EQ(toSingle(std::ldexp(1.0, 128) - std::ldexp(1.0, 103) - std::ldexp(1.0, 75)),
              std::numeric_limits<float>::max());
    const double bad[] = {std::ldexp(1.0, 128) - std::ldexp(1.0, 103), 1e39, -1e300};
    for (double value : bad) {
        try {
            toSingle(value);
            ADD_FAILURE() << value;
        } catch (const RunError& e) {
            EXPECT_EQ(e.number, 6) << value;
        }
    }
}

}  // namespace
}  // namespace quentaro
