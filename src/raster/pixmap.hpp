#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veltrano::raster {

// A raster of premultiplied RGBA8 pixels, rows top to bottom, width·4 bytes per row.
struct Pixmap {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> data;

  size_t stride() const { return size_t{width} * 4; }
};

}  // namespace veltrano::raster
