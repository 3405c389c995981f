// A number typed at the standard line input.
#pragma once

#include <string_view>

#include "console/console.h"

namespace quentaro {

// parseNumber of the typed text up to the first comma.
double readStandardNumber(Console& console, std::string_view prompt, bool withMark,
                          bool withLineEnd);

}  // namespace quentaro
