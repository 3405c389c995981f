// The Y/N questions: one key answers, in either letter case.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"

namespace quentaro {

enum class Answer { Yes, No, Escape };

// Whether Escape answers a question or is a wrong key like any other.
enum class EscapeKey { Answers, Beeps };

// Waits for Y or N in either letter case, or for Escape where it answers; every other key
// beeps and the wait goes on. draw, when given, draws the question before the first wait and
// again after each beep. typed, when given, receives the answering Y or N key as pressed.
Answer askYesNo(Console& console, EscapeKey escape, const std::function<void()>& draw = {},
                std::string* typed = nullptr);

// A question written alone on row 25 and answered with one key: Y or N in either case, or
// Escape; any other key beeps.
Answer askOnStatusLine(Console& console, std::string_view question);

}  // namespace quentaro
