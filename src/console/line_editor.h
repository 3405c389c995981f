// The two ways a typed answer is read.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace quentaro {

// Reads a field at the cursor under inputMaxColumn into inputText. Escape throws Abort.
// A double quote or code 26 is refused with the beep: neither may stand in a data file's text.
void LineEditor(Console& console);

// The standard line input: prompt, optional "? ", up to 255 characters, Escape erases.
std::string readStandardLine(Console& console, std::string_view prompt, bool withMark,
                             bool withLineEnd);
// The first field of the typed text: leading blanks skipped, up to the first comma (or the
// quoted text).
std::string readStandardText(Console& console, std::string_view prompt, bool withMark,
                             bool withLineEnd);
// The text answer of a typed line: blanks and tabs skipped, then up to the first comma, or a
// text that begins with a double quote up to the next one.
std::string standardTextField(std::string_view line);

}  // namespace quentaro
