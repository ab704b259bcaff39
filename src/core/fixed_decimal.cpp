#include "core/fixed_decimal.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/error.hpp"

namespace veltrano::core {

namespace {

// Values below this many thousandths are formatted from an integer count of thousandths.
constexpr double fast_fixed_limit = 1e12;

}  // namespace

const char* non_finite_name(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return nullptr;
}

char* write_fixed(char* dst, double value, int decimals) {
  if (const char* name = non_finite_name(value)) {
    while (*name != '\0') *dst++ = *name++;
    return dst;
  }
  if (decimals != 3) {
    return std::to_chars(dst, dst + max_fixed_chars, value, std::chars_format::fixed, decimals).ptr;
  }
  // Paths carry millions of coordinates, so the common case avoids the general conversion:
  // scaled by 1000 the value is exact to within 2^-13 below fast_fixed_limit, which decides
  // the rounding unless the fraction lies that close to one half; those cases, and large
  // values, take the exactly rounded general conversion.
  const double magnitude = std::fabs(value);
  const double scaled = magnitude * 1000.0;
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;
  if (!(scaled < fast_fixed_limit) || std::fabs(fraction - 0.5) < 1.0 / 4096) {
    return std::to_chars(dst, dst + max_fixed_chars, value, std::chars_format::fixed, 3).ptr;
  }
  if (std::signbit(value)) *dst++ = '-';
  const auto thousandths = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  dst = std::to_chars(dst, dst + max_fixed_chars, thousandths / 1000).ptr;
  const auto digits = static_cast<unsigned>(thousandths % 1000);
  dst[0] = '.';
  dst[1] = static_cast<char>('0' + digits / 100);
  dst[2] = static_cast<char>('0' + digits / 10 % 10);
  dst[3] = static_cast<char>('0' + digits % 10);
  return dst + 4;
}

std::string format_fixed(double value, int decimals) {
  if (decimals < 0 || decimals > max_fixed_decimals) {
    throw InternalError("fixed-point text takes 0 to 17 decimals");
  }
  char buffer[max_fixed_chars];
  return std::string(buffer, write_fixed(buffer, value, decimals));
}

}  // namespace veltrano::core
