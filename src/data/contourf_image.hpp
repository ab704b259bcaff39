#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace veltrano::data {

struct BandImage {
  std::vector<uint8_t> rgba;  // straight RGBA8, rows top to bottom
  uint64_t width = 0, height = 0;
};

// Filled contour bands of the row-major w x h field as an image: the field bilinearly
// upsampled `upsample` times (0 counts as 1), the last data row at the top, every pixel the
// `band_lut` color (4 bytes per band) of the band between `edges` its value falls in.
// Pixels outside the outer edges or touching non-finite values stay transparent. Fewer than
// two edges or a field narrower than 2 gives an empty image.
BandImage contourf_image(std::span<const double> values, uint64_t w, uint64_t h,
                         std::span<const double> edges, std::span<const uint8_t> band_lut,
                         uint64_t upsample);

}  // namespace veltrano::data
