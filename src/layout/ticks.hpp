#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veltrano::layout {

struct Tick {
  double value;
  std::string label;
};

// More ticks than this are never produced: an absurd max_ticks (or a span too wide to count
// multiples in) gives the two bounds instead, as when no multiple of the step fits.
inline constexpr double kMaxTickCount = 100000;

// Major ticks of a linear axis over [vmin, vmax] (either order) at multiples of a nice step
// (1, 2, 2.5 or 5 times a power of ten), labelled in fixed point with the fewest decimals
// that show the step exactly.
std::vector<Tick> nice_ticks(double vmin, double vmax, uint64_t max_ticks);

// 10^n by square-and-multiply; a negative n gives the reciprocal of the positive power.
double pow10i(int64_t n);

// v rounded to 12 significant digits (half away from zero); zero and non-finite v unchanged.
double round_to_12_digits(double v);

}  // namespace veltrano::layout
