// Placeholder: the number texts are being written.
#include "app/numbers.h"

#include <string>

namespace quentaro {

std::string GeneralNumberFormat(double value) { return " " + std::to_string(value) + " "; }
std::string GeneralNumberFormat(float value) { return GeneralNumberFormat(double(value)); }
std::string GeneralNumberFormat(std::int16_t value) { return GeneralNumberFormat(double(value)); }
std::string GeneralNumberFormat(int value) { return GeneralNumberFormat(double(value)); }
std::string numberFieldText(double value) { return std::to_string(value); }
std::string numberFieldText(float value) { return std::to_string(value); }
std::string numberFieldText(std::int16_t value) { return std::to_string(value); }
std::string MoneyFormat(double value, std::string_view) { return std::to_string(value); }
double parseNumber(std::string_view) { return 0; }
double parseTypedNumber(std::string_view) { return 0; }
float toSingle(double value) { return static_cast<float>(value); }
std::int16_t toInteger16(double value) { return static_cast<std::int16_t>(value); }

}  // namespace quentaro
