/*
 * Turns pixels into image nodes: image_node normalises the placement rectangle, and rgba_image
 * wraps pixels in a shared immutable buffer. The pixels are copied into a mirrored buffer only
 * when a flip is asked and the input holds a full image.
 */
#include "core/images.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace veltrano::core {

namespace {

// min/max that skip a NaN operand, then the origin when both are NaN.
std::pair<double, double> ordered(double origin, double extent) {
  // Example: origin 10 with extent −4 gives (6, 10); a NaN extent makes far NaN, so fmin and fmax
  // both return the origin, giving (10, 10).
  const double far = origin + extent;
  double lo = std::fmin(origin, far), hi = std::fmax(origin, far);
  if (std::isnan(lo)) lo = origin;
  if (std::isnan(hi)) hi = origin;
  return {lo, hi};
}

}  // namespace

ImageNode image_node(ImageData image, double x, double y, double w, double h) {
  const auto [x0, x1] = ordered(x, w);
  const auto [y0, y1] = ordered(y, h);
  return ImageNode{std::move(image), x0, y0, x1, y1};
}

ImageData rgba_image(std::vector<uint8_t> rgba, uint32_t width, uint32_t height, bool flip_x,
                     bool flip_y) {
  // 4 · width · height fits in 64 bits for any 32-bit sizes.
  const uint64_t needed = uint64_t{4} * width * height;
  ImageData image;
  image.width = width;
  image.height = height;
  if ((!flip_x && !flip_y) || rgba.size() < needed) {
    image.rgba = std::make_shared<const std::vector<uint8_t>>(std::move(rgba));
    return image;
  }
  const size_t row_bytes = size_t{4} * width;
  // Sized to exactly the image, so any bytes past width × height × 4 are dropped from the mirrored
  // copy.
  std::vector<uint8_t> out(static_cast<size_t>(needed));
  for (size_t r = 0; r < height; ++r) {
    const uint8_t* src = rgba.data() + (flip_y ? height - 1 - r : r) * row_bytes;
    uint8_t* dst = out.data() + r * row_bytes;
    if (!flip_x) {
      std::memcpy(dst, src, row_bytes);
      continue;
    }
    // Output pixel c takes source pixel width − 1 − c; with width 3, output pixel 0 reads pixel 2.
    for (size_t c = 0; c < width; ++c) std::memcpy(dst + 4 * c, src + 4 * (width - 1 - c), 4);
  }
  image.rgba = std::make_shared<const std::vector<uint8_t>>(std::move(out));
  return image;
}

}  // namespace veltrano::core
