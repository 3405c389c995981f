// IMPORT.LOG's reader and the readers of an import row's fields on arbitrary bytes. The log:
// every line is a record or named (up to the limit) in the order of the file, read whole or in
// two pieces it gives the same, what stays of it ends where a line does, and a line cut short
// is short. The fields: a date is MM/DD/YY that reads as a real day, the field kept, or refused
// with a reason; an amount is finite, 0 or more, and its number text reads back.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "model/calendar.h"
#include "model/import_fields.h"
#include "model/numbers.h"
#include "storage/import_log.h"

namespace {

using namespace quentaro;
using namespace quentaro::fuzz;

void checkLog(std::string_view bytes) {
    const ImportLogContents whole = readImportLogText(bytes);
    const std::uint64_t lines =
        static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n') +
                                   (!bytes.empty() && bytes.back() != '\n' ? 1 : 0));
    check(whole.recordCount() + whole.faultCount() == lines,
          "a line of the log is neither a record nor named");
    check(whole.faults().size() == std::min<std::uint64_t>(whole.faultCount(), kMostNamedLogFaults),
          "the named lines are not the first ones up to the limit");
    for (std::size_t i = 0; i < whole.faults().size(); ++i) {
        check(whole.faults()[i].reason != nullptr, "a line is named without a reason");
        check(whole.faults()[i].line >= 1 && whole.faults()[i].line <= lines,
              "a line is named by a number the log does not have");
        check(i == 0 || whole.faults()[i].line > whole.faults()[i - 1].line,
              "the named lines are out of order");
    }
    check(whole.soundLength <= bytes.size(), "the log stays longer than it is");
    const std::string_view rest = bytes.substr(whole.soundLength);
    check(rest.find('\n') == std::string_view::npos, "what is taken away holds a whole line");
    check(whole.cutShort == !rest.empty(), "bytes are taken away that are no line cut short");
    check(rest.size() <= kLongestLogLine, "a line longer than any of the log is taken away");
    check(whole.endsInLineEnd == (whole.soundLength == 0 || bytes[whole.soundLength - 1] == '\n'),
          "the log is said to end in a line end where it does not");

    ImportLogReader pieces;
    const std::size_t cut = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % bytes.size();
    pieces.feed(bytes.substr(0, cut));
    pieces.feed(bytes.substr(cut));
    pieces.finish();
    const ImportLogContents& split = pieces.contents();
    check(split.recordCount() == whole.recordCount() && split.faultCount() == whole.faultCount() &&
              split.soundLength == whole.soundLength && split.cutShort == whole.cutShort,
          "the log read in two pieces gives another result");
}

void checkFields(std::string_view text) {
    const ImportedDate date = readImportedDate(text);
    switch (date.kind) {
        case ImportedDate::Kind::Date:
            check(date.text.size() == 8 && readLineDate(date.text).has_value(),
                  "a date is stored that does not read as a day");
            break;
        case ImportedDate::Kind::Kept:
            check(date.text == text, "a kept date is not the field");
            break;
        case ImportedDate::Kind::Refused:
            check(date.refusal != nullptr && date.text.empty(), "a date is refused without reason");
            break;
    }
    const ImportedAmount amount = readImportedAmount(text);
    if (amount.value) {
        check(amount.refusal == nullptr, "an amount is taken with a reason to refuse it");
        check(std::isfinite(*amount.value) && *amount.value >= 0,
              "an amount is taken that is not finite or below 0");
        check(parseTypedAmount(numberFieldText(*amount.value)).has_value(),
              "an amount is taken whose number text does not read back");
    } else {
        check(amount.refusal != nullptr, "an amount is refused without reason");
    }
    linesEndWithCrAlone(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto exact = std::make_unique<char[]>(size == 0 ? 1 : size);
    std::memcpy(exact.get(), data, size);
    const std::string_view bytes(exact.get(), size);
    checkLog(bytes);
    // Each line as a field of a row.
    std::size_t start = 0;
    while (start <= bytes.size()) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        checkFields(bytes.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
