#pragma once

#include <cstddef>
#include <cstdint>

#include "core/scene.hpp"

namespace veltrano::raster {

// Pixels of one row or rectangle: the first pixel and the bytes from one row to the next.
struct PixelRows {
  const uint8_t* first = nullptr;
  size_t stride = 0;
};

// Source-over of `rows` × `pixels` premultiplied tile pixels onto the target, through the
// mask's coverage (a null first pixel: full coverage). With `color`, the tile holds coverage
// in its alpha and each pixel is painted that straight-alpha colour instead. Pixels whose
// source or mask is zero stay exactly as they are.
void blend_tile(PixelRows tile, PixelRows mask, uint8_t* target, size_t target_stride,
                size_t rows, size_t pixels, const core::Color* color);

}  // namespace veltrano::raster
