#include "layout/fixed_format.hpp"

#include "core/error.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace veltrano::layout {

std::string format_fixed(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // The largest double has 309 integer digits; decimals are at most 17 for ticks, 2 for Rect.
  std::array<char, 400> buffer;
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::fixed, decimals);
  if (error != std::errc{}) throw InternalError("fixed-point text does not fit its buffer");
  return std::string(buffer.data(), end);
}

}  // namespace veltrano::layout
