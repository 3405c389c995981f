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

// A text typed under a column limit other than the usual one, which is set again afterwards.
std::string readTextUnder(App& app, int maxColumn);

// What an amount prompt takes besides a plain number: a negative one too, or not.
enum class AmountSign { ZeroOrMore, Any };

// The amount prompt at column 1 of the row. A text that is no plain number, a negative amount
// where only 0 or more is taken, or an amount that would take a running balance beyond the
// number range is refused with the beep, the row is blanked and the prompt asked again.
void readAmount(App& app, int row, std::string_view prompt, double& amount, AmountSign sign);

}  // namespace quentaro
