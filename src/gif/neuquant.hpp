#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace veltrano::gif {

// Dekker's self-organising colour network: learns `colors` representative colours from a
// sample of the pixels (every `sample_factor`-th, visited in a prime stride).
class NeuQuant {
 public:
  // `pixels` holds four bytes per pixel: r, g, b and one that is ignored (so RGBA rows can be
  // read in place); `colors` is 1..256.
  NeuQuant(std::span<const uint8_t> pixels, int colors, int sample_factor);

  const std::vector<std::array<uint8_t, 3>>& palette() const { return palette_; }
  // Index of the palette entry nearest to (r, g, b) in squared RGB distance.
  uint8_t nearest(uint8_t r, uint8_t g, uint8_t b) const;

 private:
  std::vector<std::array<uint8_t, 3>> palette_;
};

}  // namespace veltrano::gif
