#pragma once

#include <cstddef>
#include <string>

namespace veltrano::core {

// Room for the fixed form of any double (309 integer digits) with sign, point and 17 decimals.
inline constexpr size_t max_fixed_chars = 330;
inline constexpr int max_fixed_decimals = 17;

// How NaN and the infinities are spelled in our number formats, or nullptr for a finite value.
const char* non_finite_name(double value);

// Fixed-point text with exactly `decimals` (0..17) digits after the point, correctly rounded
// from the exact binary value (ties to even), never an exponent; NaN is "NaN", infinities
// "inf" and "-inf". Written at `dst`, which has room for max_fixed_chars; returns the end.
char* write_fixed(char* dst, double value, int decimals);

// The same as a string; throws InternalError for decimals outside 0..17.
std::string format_fixed(double value, int decimals);

}  // namespace veltrano::core
