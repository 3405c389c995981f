// The copies prompt of the print command.
#pragma once

#include "model/app.h"

namespace quentaro {

inline constexpr const char* kCopiesPrompt = "Enter Number of Copies to Print: ";

// Asks until a count of at least 1 is typed; Escape throws Abort.
void askCopies(App& app);

}  // namespace quentaro
