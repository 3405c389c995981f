// Letter case and digits in the program's texts: keys, typed answers, file names and setup
// flags. Only the letters a to z and A to Z have a case; every other byte, a CP437 letter above
// 127 too, is itself. Only 0 to 9 are decimal digits, whatever the locale.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace quentaro {

// 0 to 9.
constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of a digit of a base up to 16: 0 to 9, A to F and a to f as 0 to 15; 16 for any
// other character, so that digitValue(c) < base tells a digit of that base.
constexpr int digitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return 16;
}

// a to z become A to Z; every other byte stays.
constexpr char upperCaseLetter(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string upperCase(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), upperCaseLetter);
    return upper;
}

// The same text but for the case of the letters a to z.
inline bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return upperCaseLetter(x) == upperCaseLetter(y); });
}

// The text without the blanks (by default the space only) before and after it.
inline std::string trimmed(std::string_view text, std::string_view blanks = " ") {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return "";
    }
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

inline bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           equalIgnoringCase(text.substr(text.size() - end.size()), end);
}

}  // namespace quentaro
