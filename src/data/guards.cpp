/*
 * Argument checks shared by the data routines, throwing library errors whose message names the
 * calling routine.
 */
#include "data/guards.hpp"

#include "core/error.hpp"

#include <cstdio>

namespace veltrano::data {

void check_grid(const char* name, size_t len, uint64_t w, uint64_t h) {
  uint64_t cells = 0;
  const std::string shape = std::to_string(w) + "x" + std::to_string(h);
  // The overflow builtin catches shapes such as 2^32 x 2^32, whose product wraps in 64 bits.
  if (__builtin_mul_overflow(w, h, &cells)) {
    throw Error(std::string(name) + ": grid shape " + shape + " overflows");
  }
  // Only a short array fails; extra values are allowed.
  if (len < cells) {
    throw Error(std::string(name) + ": grid is " + shape + " = " + std::to_string(cells) +
                " values but only " + std::to_string(len) +
                " were given; rows must all be the same length");
  }
}

void check_alloc(const char* name, const std::string& what, double bytes) {
  constexpr double kLimit = 4e9;
  if (bytes <= kLimit) return;
  char size[64];
  // The size is shown in gigabytes with one decimal, so 5.23e9 bytes prints as "5.2".
  std::snprintf(size, sizeof size, "%.1f", bytes / 1e9);
  throw AllocError(std::string(name) + " would allocate " + what + " (" + size +
                   " GB, limit 4 GB); reduce the resolution or the bin count");
}

}  // namespace veltrano::data
