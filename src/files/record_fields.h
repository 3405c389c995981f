// Storing a number read from a file into the type of its field.
#pragma once

#include <cstdint>

namespace quentaro {

// A single-precision field; beyond the single range RunError 6.
float singleField(double value);
// A 16-bit integer field: nearest, halves to even; outside -32768..32767 RunError 6.
std::int16_t integer16Field(double value);
// A whole-number field of the statement (ownCommentFlag, lineCount): a single that must hold
// a whole number; otherwise RunError 6.
int wholeNumberField(double value);

}  // namespace quentaro
