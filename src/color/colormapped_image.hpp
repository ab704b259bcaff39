#pragma once

// A 2-D scalar field colored through an RGBA lookup table into an image that keeps its
// normalised field, so resampling averages data rather than colors.

#include <cstdint>
#include <span>
#include <string_view>

#include "core/scene.hpp"

namespace veltrano::color {

struct FieldLayout {
  uint32_t width = 0, height = 0;
  bool origin_upper = true;  // data row 0 at the top of the image
  bool flip_x = false;       // data columns run right to left
};

// `values` holds the field in row-major data order. Non-finite values (after the norm) become
// transparent pixels with a NaN field entry. Throws InternalError when `values` is shorter
// than width × height or the LUT lacks an entry that occurs.
core::ImageData colormapped_image(std::span<const double> values, const FieldLayout& layout,
                                  std::span<const uint8_t> lut, std::string_view norm,
                                  double vmin, double vmax);

}  // namespace veltrano::color
