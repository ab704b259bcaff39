#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace veltrano::data {

// A flat row-major array must hold a whole w x h grid: ValueError when w * h overflows or
// `len` is short. A longer array is accepted; its tail is ignored.
void check_grid(const char* name, size_t len, uint64_t w, uint64_t h);

// Refuses (MemoryError) an output of more than 4e9 bytes before it is allocated. `what`
// describes it ("40000 x 20000 bins").
void check_alloc(const char* name, const std::string& what, double bytes);

// The unsigned integer a float truncates to: negative and NaN give 0, too large saturates.
inline uint64_t saturating_index(double x) {
  if (!(x > 0)) return 0;
  if (x >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<uint64_t>(x);
}

}  // namespace veltrano::data
