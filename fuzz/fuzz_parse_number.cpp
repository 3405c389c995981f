// parseNumber and the number texts on arbitrary text: the value is finite, the text is never
// read past its end (the bytes sit in a buffer of exactly their size), and writing a value,
// reading it back and writing it again gives the same text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/run_error.h"
#include "fuzz_support.h"
#include "model/numbers.h"

namespace {

using namespace quentaro;
using namespace quentaro::fuzz;

// The number text reads back as written for every amount a statement can sensibly hold. Below
// 1E-290 the 16 digits can put the exponent of the last digit under -306, and from 1E+306 a
// short text can put it above 306 (9E+307); the reading rules give 0 there.
bool ordinary(double value) {
    return value == 0 || (std::fabs(value) >= 1e-290 && std::fabs(value) < 1e306);
}

void checkStable(double value) {
    MoneyFormat(value, kMoney8);
    MoneyFormat(value, kMoney9);
    GeneralNumberFormat(value);
    if (!ordinary(value)) {
        return;
    }
    // The text keeps 16 digits; what it reads back as is written and read unchanged after that.
    const double back = parseNumber(numberFieldText(value));
    check(std::isfinite(back), "a written number reads back as not finite");
    check(std::fabs(back - value) <= std::fabs(value) * 1e-15,
          "a written number reads back beyond its 16th digit");
    const std::string text = numberFieldText(back);
    check(numberFieldText(parseNumber(text)) == text,
          "a number written and read twice changed again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto exact = std::make_unique<char[]>(size == 0 ? 1 : size);
    std::memcpy(exact.get(), data, size);
    const std::string_view text(exact.get(), size);

    const double value = parseNumber(text);
    check(std::isfinite(value), "parseNumber gave a value that is not finite");
    const double typed = parseTypedNumber(text);
    check(std::isfinite(typed), "parseTypedNumber gave a value that is not finite");
    checkStable(value);
    checkStable(typed);
    try {
        const float single = toSingle(value);
        // A single's 16 digits always bring back the same single.
        check(toSingle(parseNumber(numberFieldText(single))) == single,
              "a single written and read back changed");
    } catch (const RunError& error) {
        check(error.number == 6, "toSingle failed with a number other than 6");
    }
    try {
        const std::int16_t whole = toInteger16(value);
        check(parseNumber(numberFieldText(whole)) == whole, "a 16-bit number does not read back");
    } catch (const RunError& error) {
        check(error.number == 6, "toInteger16 failed with a number other than 6");
    }
    return 0;
}
