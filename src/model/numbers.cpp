#include "model/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "console/run_error.h"
#include "console/text.h"
#include "model/errors.h"

namespace quentaro {

std::optional<long long> nearWholeCents(double amount, double below) {
    constexpr double kNearCents = 1e-6;
    if (!(std::fabs(amount) < below)) {
        return std::nullopt;
    }
    const double cents = std::nearbyint(amount * 100);
    if (!(std::fabs(amount * 100 - cents) < kNearCents)) {
        return std::nullopt;
    }
    return static_cast<long long>(cents);
}

void addOneToDigits(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

namespace {

// 16 significant digits of the exact value (ties to even) and the decimal exponent of the
// first one. std::to_chars with a precision converts exactly, as printf's "%.15e" does, and
// takes a tenth of its time: each amount of every statement written goes through here.
struct Digits16 {
    std::string digits;  // exactly 16 characters
    int exponent = 0;
};

Digits16 roundTo16(double magnitude) {
    char buf[40];
    const std::to_chars_result written =
        std::to_chars(buf, buf + sizeof buf - 1, magnitude, std::chars_format::scientific, 15);
    *written.ptr = '\0';
    // buf is "d.ddddddddddddddde[+-]xx..."
    Digits16 out;
    out.digits.push_back(buf[0]);
    out.digits.append(buf + 2, 15);
    out.exponent = std::atoi(buf + 18);
    return out;
}

// The digits of a whole value below 1e16; returns the end of them. Such a value converts to
// an integer exactly, and its digits are those that printf's "%.0f" gives.
char* wholeDigits(char* first, char* last, double magnitude) {
    return std::to_chars(first, last, static_cast<std::uint64_t>(magnitude)).ptr;
}

std::string trimFraction(std::string fraction) {
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    return fraction;
}

// The digits of a non-negative finite value, without sign position or trailing blank.
std::string magnitudeText(double magnitude) {
    if (magnitude == 0) {
        return "0";
    }
    if (magnitude < 1e16 && magnitude == std::floor(magnitude)) {
        char buf[24];
        return std::string(buf, wholeDigits(buf, buf + sizeof buf, magnitude));
    }
    const Digits16 d = roundTo16(magnitude);
    if (d.exponent >= -1 && d.exponent <= 15) {
        std::string integer = d.exponent >= 0 ? d.digits.substr(0, d.exponent + 1) : "";
        std::string fraction = trimFraction(d.digits.substr(integer.size()));
        return fraction.empty() ? integer : integer + "." + fraction;
    }
    std::string text(1, d.digits[0]);
    const std::string rest = trimFraction(d.digits.substr(1));
    if (!rest.empty()) {
        text += "." + rest;
    }
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%03d", d.exponent < 0 ? '-' : '+',
                  std::abs(d.exponent));
    return text + exponent;
}

std::string generalText(double value) {
    const bool negative = std::signbit(value) && value != 0;
    const double magnitude = std::fabs(value);
    if (magnitude < 1e16 && magnitude == std::floor(magnitude)) {
        // A whole number (a copy number, a count): its digits straight into the text.
        char buf[24];
        buf[0] = negative ? '-' : ' ';
        char* end = wholeDigits(buf + 1, buf + sizeof buf - 1, magnitude);
        *end++ = ' ';
        return std::string(buf, end);
    }
    if (!std::isfinite(value)) {
        // Only a sum of amounts at the far end of the range can leave it: such a value is
        // written as the largest number there is, with the sign of the infinity (none for a
        // value that is no number), so that it shows in the overflow form of a money picture.
        const bool negativeInfinity = std::isinf(value) && value < 0;
        return (negativeInfinity ? "-" : " ") + magnitudeText(std::numeric_limits<double>::max()) +
               " ";
    }
    return (negative ? "-" : " ") + magnitudeText(magnitude) + " ";
}

std::string withoutBlanks(std::string text) {
    text.pop_back();
    if (text.front() == ' ') {
        text.erase(0, 1);
    }
    return text;
}

bool isFieldChar(char c) {
    return c == '$' || c == '#' || c == ',' || c == '.';
}

// A field such as "$$#####,.##" at the end of a picture.
struct Field {
    std::string_view prefix;
    bool dollar = false;
    bool comma = false;
    bool point = false;
    int integerPositions = 0;
    int decimals = 0;
};

Field parsePicture(std::string_view picture) {
    std::size_t start = picture.size();
    while (start > 0 && isFieldChar(picture[start - 1])) {
        --start;
    }
    const std::size_t dollars = picture.find("$$", start);
    if (dollars != std::string_view::npos) {
        start = dollars;
    }
    Field field;
    field.prefix = picture.substr(0, start);
    field.dollar = dollars != std::string_view::npos;
    for (std::size_t i = start; i < picture.size(); ++i) {
        const char c = picture[i];
        if (field.point) {
            field.decimals += c == '#' ? 1 : 0;
        } else if (c == '.') {
            field.point = true;
        } else {
            field.integerPositions += 1;
            field.comma = field.comma || c == ',';
        }
    }
    return field;
}

// Splits the digits of a general number text (sign and blanks removed) at the decimal point,
// writing an exponent form out in plain digits.
void splitDigits(const std::string& text, std::string& integer, std::string& fraction) {
    const std::size_t e = text.find('E');
    if (e == std::string::npos) {
        const std::size_t point = text.find('.');
        integer = text.substr(0, point);
        fraction = point == std::string::npos ? "" : text.substr(point + 1);
        return;
    }
    std::string digits;
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.') {
            digits.push_back(text[i]);
        }
    }
    const int pointAt = 1 + std::atoi(text.c_str() + e + 1);
    const int count = static_cast<int>(digits.size());
    if (pointAt <= 0) {
        integer.clear();
        fraction = std::string(-pointAt, '0') + digits;
    } else if (pointAt >= count) {
        integer = digits + std::string(pointAt - count, '0');
        fraction.clear();
    } else {
        integer = digits.substr(0, pointAt);
        fraction = digits.substr(pointAt);
    }
}

// Rounds the digits to the given decimals, half away from zero, on the decimal text.
void roundDecimals(std::string& integer, std::string& fraction, std::size_t decimals) {
    const bool roundUp = fraction.size() > decimals && fraction[decimals] >= '5';
    fraction.resize(decimals, '0');
    if (roundUp) {
        std::string digits = integer + fraction;
        addOneToDigits(digits);
        integer = digits.substr(0, digits.size() - decimals);
        fraction = digits.substr(digits.size() - decimals);
    }
}

// The base named after the "&" at text[i - 1]: H 16, B 2, O or Q (or none) 8. Moves i past
// the letter.
int readBasePrefix(std::string_view text, std::size_t& i) {
    if (i < text.size()) {
        const char c = text[i];
        if (c == 'H' || c == 'h') {
            ++i;
            return 16;
        }
        if (c == 'B' || c == 'b') {
            ++i;
            return 2;
        }
        if (c == 'O' || c == 'o' || c == 'Q' || c == 'q') {
            ++i;
        }
    }
    return 8;
}

// "&H1F", "&O17", "&Q17", "&B101", "&17": a 16-bit whole number read as signed.
double parseBased(std::string_view text) {
    std::size_t i = 1;
    const int base = readBasePrefix(text, i);
    unsigned value = 0;
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i]);
        if (d >= base) {
            break;
        }
        value = value * base + d;
        if (value > 0xFFFF) {
            return 0;
        }
        anyDigit = true;
    }
    if (!anyDigit) {
        return 0;
    }
    return value >= 0x8000 ? static_cast<double>(static_cast<int>(value) - 0x10000) : value;
}

bool isExponentLetter(char c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// The length of a based number ("&H1F", "&O17", "&777"); 0 without a digit after the prefix.
std::size_t basedNumberLength(std::string_view text) {
    std::size_t i = 1;
    const int base = readBasePrefix(text, i);
    const std::size_t firstDigit = i;
    while (i < text.size() && digitValue(text[i]) < base) {
        ++i;
    }
    return i > firstDigit ? i : 0;
}

// Where the exponent part that may begin at `i` ends ("E+12"): `i` itself without one, 0 for
// an exponent letter without digits.
std::size_t exponentEnd(std::string_view text, std::size_t i) {
    if (i >= text.size() || !isExponentLetter(text[i])) {
        return i;
    }
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    if (i >= text.size() || !isDigit(text[i])) {
        return 0;
    }
    while (i < text.size() && isDigit(text[i])) {
        ++i;
    }
    return i;
}

// The length of the number that begins the text, in the forms parseNumber reads; 0 when the
// text does not begin with one whole (no digit, or an exponent letter without digits).
std::size_t numberLength(std::string_view text) {
    if (!text.empty() && text[0] == '&') {
        return basedNumberLength(text);
    }
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    bool anyDigit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i])) {
            anyDigit = true;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    return anyDigit ? exponentEnd(text, i) : 0;
}

// Whether every digit of a number text in a form parseNumber reads is a zero (the digits of
// the mantissa; for "&H" and the like, the digits after the base letter).
bool onlyZeroDigits(std::string_view number) {
    std::size_t i = 0;
    if (!number.empty() && number[0] == '&') {
        i = 1;
        readBasePrefix(number, i);
        return number.find_first_not_of('0', i) == std::string_view::npos;
    }
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
            break;
        }
        if (isDigit(c) && c != '0') {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string GeneralNumberFormat(double value) {
    return generalText(value);
}
std::string GeneralNumberFormat(float value) {
    return generalText(static_cast<double>(value));
}
std::string GeneralNumberFormat(std::int16_t value) {
    return GeneralNumberFormat(int{value});
}
std::string GeneralNumberFormat(int value) {
    return (value < 0 ? "-" : " ") + std::to_string(std::abs(static_cast<long long>(value))) + " ";
}

std::string numberFieldText(double value) {
    return withoutBlanks(GeneralNumberFormat(value));
}
std::string numberFieldText(float value) {
    return withoutBlanks(GeneralNumberFormat(value));
}
std::string numberFieldText(std::int16_t value) {
    return withoutBlanks(GeneralNumberFormat(value));
}

std::string MoneyFormat(double value, std::string_view picture) {
    const Field field = parsePicture(picture);
    const std::string general = GeneralNumberFormat(value);
    std::string overflow =
        std::string(field.prefix) + "%" + (general[0] == ' ' ? general.substr(1) : general);
    if (!std::isfinite(value)) {
        return overflow;
    }
    const bool negative = general[0] == '-';
    std::string integer;
    std::string fraction;
    splitDigits(general.substr(1, general.size() - 2), integer, fraction);

    const std::size_t decimals = static_cast<std::size_t>(field.decimals);
    roundDecimals(integer, fraction, decimals);
    if (static_cast<int>(integer.size()) > field.integerPositions) {
        return overflow;
    }
    if (integer.empty()) {
        integer = "0";
    }
    std::string grouped;
    for (std::size_t i = 0; i < integer.size(); ++i) {
        if (field.comma && i > 0 && (integer.size() - i) % 3 == 0) {
            grouped.push_back(',');
        }
        grouped.push_back(integer[i]);
    }
    std::string text = field.dollar ? "$" : "";
    if (negative) {
        text += "-";
    }
    text += grouped;
    if (field.point) {
        text += "." + fraction;
    }
    const std::size_t width =
        static_cast<std::size_t>(field.integerPositions) + (field.point ? 1 + decimals : 0);
    if (text.size() > width) {
        return overflow;
    }
    return std::string(field.prefix) + std::string(width - text.size(), ' ') + text;
}

std::string plainAmount(double value) {
    if (!std::isfinite(value)) {
        return numberFieldText(value);
    }
    const std::string general = GeneralNumberFormat(value);
    std::string integer;
    std::string fraction;
    splitDigits(general.substr(1, general.size() - 2), integer, fraction);
    roundDecimals(integer, fraction, 2);
    return (general[0] == '-' ? "-" : "") + (integer.empty() ? "0" : integer) + "." + fraction;
}

namespace {

// The digits of a decimal number from `i` on, without its point (at most 18 are kept, more
// leave the mantissa too long), and how many of them follow the point; `i` ends after them.
void readMantissa(std::string_view text, std::size_t& i, std::string& mantissa,
                  int& fractionDigits) {
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            if (mantissa.size() > 18) {
                continue;  // already too many; keep scanning to find the end of the field
            }
            mantissa.push_back(c);
            fractionDigits += point ? 1 : 0;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
}

// The exponent that may begin at `i` ("E-5", "D+12"; 0 without one). False for a letter
// without digits and for an exponent beyond any double.
bool readExponent(std::string_view text, std::size_t i, int& exponent) {
    exponent = 0;
    if (i >= text.size() || !isExponentLetter(text[i])) {
        return true;
    }
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !isDigit(text[i])) {
        return false;
    }
    for (; i < text.size() && isDigit(text[i]); ++i) {
        exponent = exponent * 10 + (text[i] - '0');
        if (exponent > 324) {
            return false;
        }
    }
    exponent = negative ? -exponent : exponent;
    return true;
}

// The integer mantissa times ten to the exponent, correctly rounded; nothing beyond the double
// range.
std::optional<double> scaledValue(const std::string& mantissa, int exponent) {
    if (exponent < -306 || exponent > 306) {
        return std::nullopt;
    }
    const std::string exact = mantissa + "e" + std::to_string(exponent);
    double value = 0;
    const auto result = std::from_chars(exact.data(), exact.data() + exact.size(), value);
    // Eighteen digits times 10^306 can exceed the double range: such a text counts as 0,
    // like the other values out of range, so that no infinite amount ever enters the data.
    if (result.ec != std::errc() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

double parseNumber(std::string_view text) {
    if (!text.empty() && text[0] == '&') {
        return parseBased(text);
    }
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string mantissa;
    int fractionDigits = 0;
    readMantissa(text, i, mantissa, fractionDigits);
    if (mantissa.empty() || mantissa.size() > 18) {
        return 0;
    }
    int exponent = 0;
    if (!readExponent(text, i, exponent)) {
        return 0;
    }
    const std::optional<double> value = scaledValue(mantissa, exponent - fractionDigits);
    if (!value) {
        return 0;
    }
    return negative ? -*value : *value;
}

double parseTypedNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) {
        ++i;
    }
    return parseNumber(text.substr(i));
}

namespace {

// The text without the blanks, tabs and line feeds around it.
std::string_view trimmedTyped(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

}  // namespace

bool isTypedNumberText(std::string_view text) {
    text = trimmedTyped(text);
    return !text.empty() && numberLength(text) == text.size();
}

std::optional<double> parseTypedAmount(std::string_view text) {
    text = trimmedTyped(text);
    if (text.empty()) {
        return 0.0;
    }
    if (numberLength(text) != text.size()) {
        return std::nullopt;
    }
    // The reading rules give 0 for a number beyond their range (1E400, 1E-400, more than 18
    // digits): typed, such a number would become 0 without a word.
    const double value = parseNumber(text);
    if (value == 0 && !onlyZeroDigits(text)) {
        return std::nullopt;
    }
    // Near the ends of the range the 16-digit text a file holds can lie beyond the reading
    // rules (1.7976931348623157E308 is written as 1.797693134862316E+308): saved and loaded,
    // the amount would come back as 0.
    // (Well inside the range the text always reads back; only near its ends is it made.)
    constexpr double kWellInside = 1e30;
    const double magnitude = std::fabs(value);
    if (value != 0 && (magnitude >= kWellInside || magnitude <= 1 / kWellInside) &&
        parseNumber(numberFieldText(value)) == 0) {
        return std::nullopt;
    }
    return value;
}

float toSingle(double value) {
    // Values from FLT_MAX plus half a unit up round to infinity: they do not fit a single.
    static const double limit = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    if (std::isfinite(value) && std::fabs(value) >= limit) {
        throw RunError(kErrorOverflow);
    }
    return static_cast<float>(value);
}

std::int16_t toInteger16(double value) {
    if (!(std::fabs(value) < 40000)) {
        throw RunError(kErrorOverflow);
    }
    double rounded = std::floor(value);
    const double rest = value - rounded;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(rounded, 2) != 0)) {
        rounded += 1;
    }
    if (rounded < -32768 || rounded > 32767) {
        throw RunError(kErrorOverflow);
    }
    return static_cast<std::int16_t>(rounded);
}

}  // namespace quentaro
