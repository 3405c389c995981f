// Pieces the entry, review and edit screens share.
#pragma once

#include <string>
#include <string_view>

#include "model/app.h"

namespace quentaro {

inline const std::string kBlankRow(79, ' ');

// The frame drawn above a typed description: 218, 17 x 196, 191.
std::string descriptionFrame();

// Whether a number typed at a prompt is a whole number (no fraction).
bool isWholeNumber(double value);

// The own-comment question of the entry, also edit field 10.
void askOwnComment(App& app);

}  // namespace quentaro
