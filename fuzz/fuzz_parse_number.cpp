// parseNumber and the number texts on arbitrary text: the value is finite, the text is never
// read past its end (the bytes sit in a buffer of exactly their size), and writing a value,
// reading it back and writing it again gives the same text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/numbers.h"
#include "console/run_error.h"
#include "fuzz_support.h"

namespace {

using namespace quentaro;
using namespace quentaro::fuzz;

// Below 1E-290 the 16 digits of a value can put the exponent of the last digit under -306,
// where reading gives 0 by rule (8.999999999999999E-292): no amount is that small.
constexpr double kSmallest = 1e-290;

void checkStable(double value) {
    MoneyFormat(value, kMoney8);
    MoneyFormat(value, kMoney9);
    GeneralNumberFormat(value);
    if (value != 0 && std::fabs(value) < kSmallest) {
        return;
    }
    const std::string text = numberFieldText(value);
    const double back = parseNumber(text);
    check(std::isfinite(back), "a written number reads back as not finite");
    check(numberFieldText(back) == text, "a number written, read and written again changed");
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
        const std::string singleText = numberFieldText(single);
        check(numberFieldText(toSingle(parseNumber(singleText))) == singleText,
              "a single written, read and written again changed");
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
