#include "files/record_fields.h"

#include <cmath>

#include "app/numbers.h"
#include "console/run_error.h"
#include "files/errors.h"

namespace quentaro {

namespace {
// The smallest magnitude that rounds to infinity as a single: the largest single plus half
// of its last unit.
constexpr double kSingleOverflow = 0x1.ffffffp127;
}  // namespace

float singleField(double value) {
    if (!(std::fabs(value) < kSingleOverflow)) {
        throw RunError(kErrorOverflow);
    }
    return toSingle(value);
}

std::int16_t integer16Field(double value) {
    const double rounded = std::nearbyint(value);
    if (!(rounded >= -32768 && rounded <= 32767)) {
        throw RunError(kErrorOverflow);
    }
    return toInteger16(value);
}

int wholeNumberField(double value) {
    const float single = singleField(value);
    if (std::floor(single) != single || std::fabs(single) > 2147483520.0f) {
        throw RunError(kErrorOverflow);
    }
    return static_cast<int>(single);
}

}  // namespace quentaro
