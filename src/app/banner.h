// The product name in block letters under the main menu.
#pragma once

#include "console/console.h"

namespace quentaro {

inline constexpr int kBannerTopRow = 16;
inline constexpr int kBannerColumn = 10;

// Writes QUENTARO in full blocks (219) over rows 16 to 20 in the pair in force.
void drawBanner(Console& console);

}  // namespace quentaro
