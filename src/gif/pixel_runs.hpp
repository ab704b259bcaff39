#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace veltrano::gif {

// A pixel's four bytes as one word: equal words are equal colours.
inline uint32_t pixel_word(const uint8_t* px) {
  uint32_t w;
  std::memcpy(&w, px, sizeof w);
  return w;
}

// Calls f(px, first, length) for every maximal run of equal pixels, in order; f returns false
// to stop, which this then returns. Plots are mostly long runs of one colour, so fixed-size
// blocks are compared branch-free, in vector lanes.
template <class F>
bool for_each_run(std::span<const uint8_t> rgba, F f) {
  constexpr size_t kBlock = 16;
  const size_t count = rgba.size() / 4;
  auto block_equal = [&](size_t from, uint32_t w) {
    uint32_t differ = 0;
    for (size_t i = 0; i < kBlock; ++i) differ |= pixel_word(&rgba[4 * (from + i)]) ^ w;
    return differ == 0;
  };
  for (size_t p = 0; p < count;) {
    const uint32_t w = pixel_word(&rgba[4 * p]);
    size_t end = p + 1;
    while (end + kBlock <= count && block_equal(end, w)) end += kBlock;
    while (end < count && pixel_word(&rgba[4 * end]) == w) ++end;
    if (!f(&rgba[4 * p], p, end - p)) return false;
    p = end;
  }
  return true;
}

}  // namespace veltrano::gif
