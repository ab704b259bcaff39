#pragma once

#include <string>

namespace veltrano::layout {

// Fixed-point text with exactly `decimals` digits after the point, correctly rounded from the
// exact binary value (ties to even), no exponent; NaN prints "NaN", infinities "inf"/"-inf".
std::string format_fixed(double value, int decimals);

}  // namespace veltrano::layout
