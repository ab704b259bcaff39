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
  // `rgb` holds packed r, g, b triples; `colors` is 1..256.
  NeuQuant(std::span<const uint8_t> rgb, int colors, int sample_factor);

  const std::vector<std::array<uint8_t, 3>>& palette() const { return palette_; }
  // Index of the palette entry nearest to (r, g, b) in squared RGB distance.
  uint8_t nearest(uint8_t r, uint8_t g, uint8_t b) const;

 private:
  void learn(std::span<const uint8_t> rgb, int sample_factor);
  int contest(int r, int g, int b);
  void move_single(int alpha, int i, int r, int g, int b);
  void move_neighbours(int radius, int i, int r, int g, int b);

  int size_;
  std::vector<int> red_, green_, blue_;  // the neurons, 4 fraction bits
  std::vector<int> bias_, freq_, radius_power_;
  std::vector<std::array<uint8_t, 3>> palette_;
};

}  // namespace veltrano::gif
