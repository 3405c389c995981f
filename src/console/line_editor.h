// The two ways a typed answer is read.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace quentaro {

// Reads a field at the cursor under inputMaxColumn into inputText. Escape throws Abort.
void LineEditor(Console& console);

// The standard line input: prompt, optional "? ", up to 255 characters, Escape erases.
std::string readStandardLine(Console& console, std::string_view prompt, bool withMark,
                             bool withLineEnd);
// parseNumber of the typed text up to the first comma.
double readStandardNumber(Console& console, std::string_view prompt, bool withMark,
                          bool withLineEnd);
// The first field of the typed text: leading blanks skipped, up to the first comma (or the
// quoted text).
std::string readStandardText(Console& console, std::string_view prompt, bool withMark,
                             bool withLineEnd);

}  // namespace quentaro
