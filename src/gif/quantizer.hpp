#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "gif/nearest_search.hpp"

namespace veltrano::gif {

using Rgb = std::array<uint8_t, 3>;

// Chooses a palette for a frame with more colours than a palette holds, keeping the colours
// the frame really uses. The frame's distinct colours, weighted by their pixel counts, seed
// one entry each in turn where weight times squared distance to the nearest entry is largest
// (so a small saturated marker far from everything gets its own entry early), then a few
// rounds assign every colour to its nearest entry and move each entry to the colour holding
// half its weight, if one does (solid colours stay exact), else to the weighted mean.
class Quantizer {
 public:
  // `rgba` holds four bytes per pixel; pixels with alpha 0 take no part. `colors` is 1..256.
  Quantizer(std::span<const uint8_t> rgba, int colors);

  const std::vector<Rgb>& palette() const { return palette_; }
  // Index of the palette entry nearest to (r, g, b) in squared RGB distance.
  uint8_t nearest(uint8_t r, uint8_t g, uint8_t b) const;

 private:
  std::vector<Rgb> palette_;
  NearestSearch search_;
};

}  // namespace veltrano::gif
