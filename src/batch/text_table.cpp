#include "batch/text_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "console/cp437.h"
#include "model/numbers.h"

namespace quentaro {

void StreamTableSink::line(Part /*part*/, std::string_view pcText, bool /*keepWithNext*/) {
    out_ << cp437ToUtf8(pcText) << '\n';
}

TableLine& TableLine::at(int column, std::string_view text) {
    const std::size_t start = static_cast<std::size_t>(std::max(column, 1) - 1);
    if (text_.size() < start) {
        text_.resize(start, ' ');
    } else if (!text_.empty()) {
        text_ += ' ';
    }
    text_ += text;
    return *this;
}

TableLine& TableLine::endingAt(int column, std::string_view text) {
    return at(column + 1 - static_cast<int>(text.size()), text);
}

TableLine& TableLine::append(std::string_view text) {
    text_ += text;
    return *this;
}

TableLine& TableLine::statement(std::string_view file, std::string_view customer,
                                int customerWidth) {
    return at(kFileColumn, fitted(file, kFileWidth, true))
        .at(kCustomerColumn, fitted(customer, customerWidth, false));
}

std::string tableRule() {
    return std::string(kRuleWidth, '-');
}

void TableLine::writeTo(std::ostream& out) const {
    out << cp437ToUtf8(text_) << '\n';
}

void TableLine::writeTo(TableSink& sink, TableSink::Part part, bool keepWithNext) const {
    sink.line(part, text_, keepWithNext);
}

std::string fitted(std::string_view text, int width, bool markCut) {
    const std::size_t size = static_cast<std::size_t>(width);
    if (text.size() <= size) {
        return std::string(text);
    }
    return markCut ? std::string(text.substr(0, size - 1)) + "~"
                   : std::string(text.substr(0, size));
}

std::string groupedDigits(unsigned long long number) {
    std::string digits = std::to_string(number);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

std::string moneyText(double value) {
    // An amount below a million within a millionth of whole cents (nearly every amount of a
    // statement): its digits after the cents are 000... or 999..., so the picture rounds it to
    // those cents, and its text fits the picture; written from the cents at once.
    constexpr double kFastBelow = 1e6;
    if (const std::optional<long long> cents = nearWholeCents(value, kFastBelow)) {
        const auto whole = static_cast<unsigned long long>(std::llabs(*cents));
        const unsigned long long fraction = whole % 100;
        return std::string(value < 0 ? "$-" : "$") + groupedDigits(whole / 100) + '.' +
               char('0' + fraction / 10) + char('0' + fraction % 10);
    }
    std::string text = MoneyFormat(value, kMoney9);
    text.erase(0, text.find_first_not_of(' '));
    if (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

std::string dateText(const Date& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.month % 100, date.day % 100,
                  date.year % 10000);
    return text;
}

}  // namespace quentaro
