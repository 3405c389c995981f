// Number texts: the plain text of a number, the money pictures, and text to number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quentaro {

// Sign position ("-" or blank), the digits, one trailing blank: " 53 ", "-3 ", " .5 ". A value
// that is not finite is written as the largest double (" 1.797693134862316E+308 "), negative
// for minus infinity.
std::string GeneralNumberFormat(double value);
std::string GeneralNumberFormat(float value);
std::string GeneralNumberFormat(std::int16_t value);
std::string GeneralNumberFormat(int value);

// The text without its sign blank and trailing blank, as number fields of the data files use.
std::string numberFieldText(double value);
std::string numberFieldText(float value);
std::string numberFieldText(std::int16_t value);

// A picture is a literal prefix followed by a field such as "$$#####,.##". The amount is
// rounded to cents on its 16-digit text, half away from zero, and right-aligned in the field;
// when it does not fit, the prefix is followed by "%" and the general text instead.
std::string MoneyFormat(double value, std::string_view picture);

// The amount rounded to cents as the money pictures round it, in plain digits for other
// programs: "-" for a negative value, every integer digit, ".", two decimals ("1234.50",
// "-0.05", "1000000.00"); never the overflow form. A value that is not finite gives its
// general text without blanks (that of the largest double).
std::string plainAmount(double value);

// The whole cents of an amount below `below` in magnitude that lies within a millionth of a
// whole number of cents (nearly every amount of a statement): its digits after the cents are
// 000... or 999..., so the money pictures round it to those cents, and no text needs to be
// made to tell them. Nothing for any other amount.
std::optional<long long> nearWholeCents(double amount, double below);

inline constexpr const char* kMoney8 = "$$#####,.##";
inline constexpr const char* kMoney9 = "$$######,.##";

// The numeric value of a text; never fails and never reads past the text. "&H", "&O", "&Q",
// "&B" (and "&" with a digit) read a 16-bit whole number; otherwise the longest beginning that
// is a decimal number counts ("12abc" is 12); anything unreadable or out of range is 0.
double parseNumber(std::string_view text);

// A typed text: leading blanks, tabs and line feeds are skipped first.
double parseTypedNumber(std::string_view text);

// A typed amount: nothing at all (0), or one number in a form parseNumber reads and nothing
// else, with blanks, tabs or line feeds around it; its value is parseTypedNumber's. No value
// for any other text ("$5", "1,250.00", "12abc", "5E"), nor for a number that parseNumber
// reads as 0 though it is not a zero (1E400, 1E-400, more than 18 digits, &H10000), nor for
// one whose number text in a file would read back as 0 (1.7976931348623157E308, 9E307).
std::optional<double> parseTypedAmount(std::string_view text);

// Whether a typed text is one number in a form parseNumber reads and nothing else, blanks,
// tabs or line feeds around it; its value may still lie beyond the range.
bool isTypedNumberText(std::string_view text);

// Adds one to the last digit of a text of decimal digits, carrying leftwards; a carry out of
// the first digit puts a 1 in front ("129" becomes "130", "99" "100").
void addOneToDigits(std::string& digits);

// Assignment to a single-precision variable: nearest single; beyond the single range RunError 6.
float toSingle(double value);

// Assignment to a 16-bit integer: nearest, half to even; outside -32768..32767 RunError 6.
std::int16_t toInteger16(double value);

}  // namespace quentaro
