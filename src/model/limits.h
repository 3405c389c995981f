// Limits the program holds to wherever a value is read.
#pragma once

namespace quentaro {

// The most copies of a statement one print run makes: the largest count a single-precision
// number holds exactly (2 to the 24th), so that every copy number up to it prints as typed.
inline constexpr int kMaxCopies = 16777216;

}  // namespace quentaro
