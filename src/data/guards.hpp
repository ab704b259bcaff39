#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace veltrano::data {

// A flat row-major array must hold a whole w x h grid: ValueError when w * h overflows or
// `len` is short. A longer array is accepted; its tail is ignored.
void check_grid(const char* name, size_t len, uint64_t w, uint64_t h);

// Refuses (MemoryError) an output of more than 4e9 bytes before it is allocated. `what`
// describes it ("40000 x 20000 bins"). `bytes` counts everything the call holds at once,
// the Python objects made of its result included.
void check_alloc(const char* name, const std::string& what, double bytes);

// What one value of a result costs once the module returns it, beside the native value:
// CPython's float object and its list slot; a tuple of three floats and its list slot.
inline constexpr double kListedFloatBytes = 24 + 8;
inline constexpr double kListedFloatTripleBytes = 64 + 3 * 24 + 8;

// The unsigned integer a float truncates to: negative and NaN give 0, too large saturates.
inline uint64_t saturating_index(double x) {
  if (!(x > 0)) return 0;
  if (x >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<uint64_t>(x);
}

}  // namespace veltrano::data
