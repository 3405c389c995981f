#include "model/import_fields.h"

#include <algorithm>

#include "console/terminal.h"
#include "console/text.h"
#include "model/calendar.h"
#include "model/numbers.h"

namespace quentaro {

namespace {

// The digits at `at`, at most `most` of them read (a longer run counts as most + 1): their
// count and value; `at` moves past them.
struct DigitRun {
    std::size_t count = 0;
    int value = 0;
};

DigitRun readDigits(std::string_view text, std::size_t& at, std::size_t most) {
    DigitRun run;
    while (at < text.size() && isDigit(text[at])) {
        if (run.count < most) {
            run.value = run.value * 10 + (text[at] - '0');
        }
        ++run.count;
        ++at;
    }
    run.count = std::min(run.count, most + 1);
    return run;
}

enum class TimeShape { None, Midnight, OtherTime };

// A time after the date: H:MM or H:MM:SS, the hour of one or two digits.
TimeShape timeShape(std::string_view text) {
    std::size_t at = 0;
    const DigitRun hour = readDigits(text, at, 2);
    if (hour.count < 1 || hour.count > 2 || at >= text.size() || text[at] != ':') {
        return TimeShape::None;
    }
    ++at;
    const DigitRun minute = readDigits(text, at, 2);
    if (minute.count != 2) {
        return TimeShape::None;
    }
    int second = 0;
    if (at < text.size()) {
        if (text[at] != ':') {
            return TimeShape::None;
        }
        ++at;
        const DigitRun seconds = readDigits(text, at, 2);
        if (seconds.count != 2 || at != text.size()) {
            return TimeShape::None;
        }
        second = seconds.value;
    }
    return hour.value == 0 && minute.value == 0 && second == 0 ? TimeShape::Midnight
                                                               : TimeShape::OtherTime;
}

}  // namespace

ImportedDate readImportedDate(std::string_view field) {
    const auto kept = [&] { return ImportedDate{ImportedDate::Kind::Kept, std::string(field)}; };
    const auto refused = [](const char* why) {
        return ImportedDate{ImportedDate::Kind::Refused, "", why};
    };
    // Three runs of digits with one separator, "/" or "-", between them.
    std::size_t at = 0;
    const DigitRun first = readDigits(field, at, 4);
    if (first.count == 0 || at >= field.size() || (field[at] != '/' && field[at] != '-')) {
        return kept();
    }
    const char separator = field[at++];
    const DigitRun second = readDigits(field, at, 2);
    if (second.count == 0 || at >= field.size() || field[at] != separator) {
        return kept();
    }
    ++at;
    const DigitRun third = readDigits(field, at, 4);
    int year = 0;
    int month = 0;
    int day = 0;
    bool fourDigitYear = false;
    if (separator == '/' && first.count <= 2 && second.count <= 2 &&
        (third.count == 2 || third.count == 4)) {
        month = first.value;
        day = second.value;
        year = third.value;
        fourDigitYear = third.count == 4;
    } else if (first.count == 4 && second.count <= 2 && third.count >= 1 && third.count <= 2) {
        year = first.value;
        month = second.value;
        day = third.value;
        fourDigitYear = true;
    } else {
        return kept();  // "1/2/3", "12-05-26": no form of a date
    }
    if (at < field.size()) {
        const TimeShape time = field[at] == ' ' ? timeShape(field.substr(at + 1)) : TimeShape::None;
        if (time == TimeShape::None) {
            return kept();
        }
        if (time == TimeShape::OtherTime) {
            return refused(kDateTimeOfDay);
        }
    }
    if (!fourDigitYear) {
        year = yearOfTwoDigits(year);
    } else if (year < kFirstLineDateYear || year > kLastLineDateYear) {
        return refused(kDateYearOutside);
    }
    if (!isCalendarDay(year, month, day)) {
        return refused(kDateNoDay);
    }
    return ImportedDate{ImportedDate::Kind::Date, lineDateText(Date{year, month, day})};
}

namespace {

// How far the digits of a fraction after its cents lie from a whole cent, within a millionth
// of one (their first six digits): at it, just below the next one, or neither.
enum class Noise { Down, Up, None };

Noise noiseOf(std::string_view belowCents) {
    const std::string_view six = belowCents.substr(0, 6);
    const std::string_view rest = belowCents.substr(six.size());
    const bool zerosAfter = rest.find_first_not_of('0') == std::string_view::npos;
    if (six.find_first_not_of('0') == std::string_view::npos || (six == "000001" && zerosAfter)) {
        return Noise::Down;
    }
    if (six == "999999") {
        return Noise::Up;
    }
    return Noise::None;
}

// The digits of a whole part at `at`, in groups of three after commas ("1,250"): false for a
// group of another length, or commas after more than three digits.
bool readWholeDigits(std::string_view text, std::size_t& at, std::string& whole) {
    while (at < text.size() && isDigit(text[at])) {
        whole += text[at++];
    }
    if (at == text.size() || text[at] != ',') {
        return true;
    }
    if (whole.empty() || whole.size() > 3) {
        return false;
    }
    while (at < text.size() && text[at] == ',') {
        ++at;
        std::size_t group = 0;
        while (at < text.size() && isDigit(text[at])) {
            whole += text[at++];
            ++group;
        }
        if (group != 3) {
            return false;
        }
    }
    return true;
}

// A fraction whose digits after the cents are binary noise, rounded to the cent; zeros at its
// end dropped, since they would count as digits of the typed rule's 18.
void roundNoisyFraction(std::string& whole, std::string& fraction) {
    if (fraction.size() <= 2) {
        return;
    }
    const Noise noise = noiseOf(std::string_view(fraction).substr(2));
    if (noise == Noise::None) {
        return;
    }
    std::string cents = (whole.empty() ? "0" : whole) + fraction.substr(0, 2);
    if (noise == Noise::Up) {
        addOneToDigits(cents);
    }
    whole = cents.substr(0, cents.size() - 2);
    fraction = cents.substr(cents.size() - 2);
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
}

// A plain decimal as spreadsheets write it: "$" before it, its whole part in groups of three
// with commas, a fraction after a point; no sign, no exponent. Its digits and point for the
// typed rule, a noisy fraction rounded to the cent; nothing for any other text.
std::optional<std::string> spreadsheetDecimal(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && text[at] == '$') {
        ++at;
    }
    std::string whole;
    if (!readWholeDigits(text, at, whole)) {
        return std::nullopt;
    }
    std::string fraction;
    bool point = false;
    if (at < text.size() && text[at] == '.') {
        point = true;
        ++at;
        while (at < text.size() && isDigit(text[at])) {
            fraction += text[at++];
        }
    }
    if (at != text.size() || (whole.empty() && fraction.empty())) {
        return std::nullopt;
    }
    const std::size_t digits = fraction.size();
    roundNoisyFraction(whole, fraction);
    if (fraction.size() != digits) {
        point = !fraction.empty();
    }
    return point ? whole + "." + fraction : whole;
}

}  // namespace

ImportedAmount readImportedAmount(std::string_view field) {
    const std::string text = trimmed(field, " \t\n");
    if (const std::optional<std::string> decimal = spreadsheetDecimal(text)) {
        if (const std::optional<double> value = parseTypedAmount(*decimal)) {
            return {*value};
        }
        return {std::nullopt, kAmountOutOfRange};
    }
    const std::optional<double> amount = parseTypedAmount(text);
    if (amount && *amount >= 0) {
        return {*amount};
    }
    // A number the reading rules would make 0, or that would not read back from the file.
    if (!amount && isTypedNumberText(text) && parseTypedNumber(text) >= 0) {
        return {std::nullopt, kAmountOutOfRange};
    }
    return {std::nullopt, kAmountNotPlain};
}

bool linesEndWithCrAlone(std::string_view bytes) {
    bool quoted = false;
    bool fieldStart = true;
    const std::size_t start = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // a byte order mark
    for (std::size_t i = start; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
                    ++i;
                } else {
                    quoted = false;
                }
            }
            continue;
        }
        if (c == '\n') {
            return false;
        }
        if (c == '\r') {
            return i + 1 >= bytes.size() || bytes[i + 1] != '\n';
        }
        // A quote opens a field only at its start, as the CSV reader reads it.
        if (c == '"' && fieldStart) {
            quoted = true;
        }
        fieldStart = c == ',';
    }
    return false;
}

}  // namespace quentaro
