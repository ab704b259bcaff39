#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "raster/pixmap.hpp"

namespace veltrano::raster {

// How one render turns shapes into pixels. It travels with the render's canvases, so renders
// on different threads may choose differently; renders for output keep the defaults, and
// tests set the others to compare paths that must give the same pixels.
struct Rasterization {
  // Every shape through agg's sorted cell list, the path otherwise kept for canvases too large
  // for the dense coverage grid.
  bool cell_list_only = false;
  // No box misses the canvas: every node and glyph is drawn in every band, and the rasterizer
  // alone clips it.
  bool cull_nothing = false;
};

// Rows [top, bottom) and columns [left, right) of a page raster: the whole page, one band of
// a banded render, or the part of a band that a group's drawing can reach. Drawing uses page
// coordinates everywhere and writes only the canvas's pixels, so a canvas receives exactly
// the pixels the whole-page render draws there.
struct Canvas {
  uint8_t* pixels = nullptr;  // pixel (left, top)
  uint32_t width = 0;         // of the page: geometry is clipped to the page, the same everywhere
  uint32_t page_height = 0;
  uint32_t top = 0, bottom = 0;
  uint32_t left = 0, right = std::numeric_limits<uint32_t>::max();  // right is capped at width
  size_t row_bytes = 0;  // between rows, when the pixels lie inside a wider raster
  Rasterization rasterization;

  // The whole of a pixmap as a canvas.
  static Canvas of(Pixmap& pixmap, Rasterization rasterization = {}) {
    Canvas c{pixmap.data.data(), pixmap.width, pixmap.height, 0, pixmap.height};
    c.rasterization = rasterization;
    return c;
  }

  uint32_t end_column() const { return std::min(right, width); }
  uint32_t columns() const { return end_column() - left; }
  size_t stride() const { return row_bytes != 0 ? row_bytes : size_t{columns()} * 4; }
  uint32_t rows() const { return bottom - top; }
  uint8_t* at(uint32_t x, uint32_t y) const {
    return pixels + size_t{y - top} * stride() + size_t{x - left} * 4;
  }

  // The pixels of this canvas inside columns [x0, x1) and rows [y0, y1), drawn in place.
  Canvas part(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const {
    Canvas c = *this;
    c.pixels = at(x0, y0);
    c.row_bytes = stride();
    c.left = x0;
    c.right = x1;
    c.top = y0;
    c.bottom = y1;
    return c;
  }
};

// A clip mask over the pixels of one canvas: one coverage byte per pixel, 255 inside.
struct Mask {
  std::vector<uint8_t> coverage;
  uint32_t width = 0;  // columns
  uint32_t top = 0;
  uint32_t left = 0;

  const uint8_t* at(uint32_t x, uint32_t y) const {
    return coverage.data() + size_t{y - top} * width + (x - left);
  }
};

// round(a·b/255) for bytes, the product of two coverages.
inline uint8_t mul255(unsigned a, unsigned b) {
  const unsigned p = a * b;
  return static_cast<uint8_t>((p + ((p + 128) >> 8) + 128) >> 8);
}

}  // namespace veltrano::raster
