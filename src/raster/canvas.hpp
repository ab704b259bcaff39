#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/pixmap.hpp"

namespace veltrano::raster {

// Rows [top, bottom) of a page raster: the whole page, or one band of a banded render.
// Drawing uses page coordinates in every band and writes only the band's rows, so a band
// draws exactly the pixels the whole-page render draws there.
struct Canvas {
  uint8_t* pixels = nullptr;  // first byte of row `top`
  uint32_t width = 0;
  uint32_t page_height = 0;  // geometry is clipped to the page, the same in every band
  uint32_t top = 0, bottom = 0;

  // The whole of a pixmap as a canvas.
  static Canvas of(Pixmap& pixmap) {
    return {pixmap.data.data(), pixmap.width, pixmap.height, 0, pixmap.height};
  }

  size_t stride() const { return size_t{width} * 4; }
  uint32_t rows() const { return bottom - top; }
  uint8_t* row(uint32_t y) const { return pixels + size_t{y - top} * stride(); }
};

// A clip mask over the rows of one canvas: one coverage byte per pixel, 255 inside.
struct Mask {
  std::vector<uint8_t> coverage;
  uint32_t width = 0;
  uint32_t top = 0;

  const uint8_t* row(uint32_t y) const { return coverage.data() + size_t{y - top} * width; }
};

// round(a·b/255) for bytes, the product of two coverages.
inline uint8_t mul255(unsigned a, unsigned b) {
  const unsigned p = a * b;
  return static_cast<uint8_t>((p + ((p + 128) >> 8) + 128) >> 8);
}

}  // namespace veltrano::raster
