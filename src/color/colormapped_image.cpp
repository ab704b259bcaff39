/*
 * Builds an RGBA image from a scalar field by normalising each value through a ColorMapper,
 * copying that position's four-byte LUT entry into the pixel and keeping the position as a float
 * field. Rows run in parallel bands. Pixels whose position is NaN stay all-zero bytes with a NaN
 * field entry. The image shares the RGBA buffer and passes the field and a copy of the LUT to
 * with_field.
 */
#include "color/colormapped_image.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "color/mapper.hpp"
#include "core/checked_size.hpp"
#include "core/error.hpp"
#include "parallel/pool.hpp"

namespace veltrano::color {

core::ImageData colormapped_image(std::span<const double> values, const FieldLayout& layout,
                                  std::span<const uint8_t> lut, std::string_view norm,
                                  double vmin, double vmax) {
  const size_t width = layout.width, height = layout.height;
  const size_t pixels = core::checked_product({width, height}, "image");
  // Longer inputs are accepted; values past width × height are ignored.
  if (values.size() < pixels) {
    throw InternalError("field of " + std::to_string(values.size()) + " values is shorter than " +
                        std::to_string(width) + " x " + std::to_string(height));
  }
  const ColorMapper mapper(lut, norm, vmin, vmax);
  std::vector<uint8_t> rgba(core::checked_product({pixels, 4}, "image"), 0);
  std::vector<float> field(pixels, NAN);
  // Rows are independent; a band of rows per chunk keeps each chunk around 64k pixels. The
  // raw pointers keep the byte stores from forcing reloads of the vectors' data pointers.
  float* const field_out = field.data();
  uint8_t* const rgba_out = rgba.data();
  const double* const source = values.data();
  const uint8_t* const entries = lut.data();
  // Example: width 1000 gives 65536 / 1000 = 65 rows per chunk. The inner max keeps a zero width
  // from dividing by zero, and the outer max keeps at least one row per chunk for widths over
  // 65536.
  const size_t grain = std::max<size_t>(1, (size_t{1} << 16) / std::max<size_t>(width, 1));
  parallel::for_ranges(height, grain, [&](size_t first_row, size_t end_row) {
    for (size_t r = first_row; r < end_row; ++r) {
      // With origin_upper false, image row r reads data row height − 1 − r, so data row 0 lands at
      // the bottom.
      const size_t source_row = layout.origin_upper ? r : height - 1 - r;
      const double* row = source + source_row * width;
      for (size_t c = 0; c < width; ++c) {
        const double t = mapper.position(row[layout.flip_x ? width - 1 - c : c]);
        if (std::isnan(t)) continue;
        const size_t at = r * width + c;
        field_out[at] = static_cast<float>(t);
        // LUT entries are four bytes each, so entry k starts at byte 4k.
        std::memcpy(rgba_out + 4 * at, entries + 4 * mapper.entry_at(t), 4);
      }
    }
  });
  core::ImageData image;
  image.rgba = std::make_shared<const std::vector<uint8_t>>(std::move(rgba));
  image.width = layout.width;
  image.height = layout.height;
  return image.with_field(std::move(field), std::vector<uint8_t>(lut.begin(), lut.end()));
}

}  // namespace veltrano::color
