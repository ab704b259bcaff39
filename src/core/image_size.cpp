#include "core/image_size.hpp"

#include <algorithm>
#include <cmath>

namespace veltrano::core {

namespace {

// Pixels along one side: the page extent at the target resolution, kept at the source count
// when that would enlarge an image that already has a pixel per point (or a single pixel).
double side_pixels(uint32_t source, double extent, double dpi) {
  const double target = extent * dpi / 72.0;
  if (target >= source && (source < 2 || source >= extent)) return source;
  return target;
}

double at_least_one(double v) { return std::max(std::round(v), 1.0); }

uint32_t to_u32(double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 4294967295.0)); }

}  // namespace

double dpi_for_images(double dpi) { return std::isfinite(dpi) && dpi > 0 ? dpi : 200; }

std::optional<PixelSize> embedded_image_size(PixelSize source, double width, double height,
                                             const Affine& t, double dpi) {
  dpi = dpi_for_images(dpi);
  const double page_w = std::hypot(t.a * width, t.b * width);
  const double page_h = std::hypot(t.c * height, t.d * height);
  double tw = side_pixels(source.width, page_w, dpi);
  double th = side_pixels(source.height, page_h, dpi);
  if (source.width == 0 || source.height == 0 || !(std::isfinite(tw) && tw > 0) ||
      !(std::isfinite(th) && th > 0)) {
    return std::nullopt;
  }
  tw = at_least_one(tw);
  th = at_least_one(th);
  if (tw * th > max_embedded_pixels) {
    const double shrink = std::sqrt(max_embedded_pixels / (tw * th));
    tw = at_least_one(tw * shrink);
    th = at_least_one(th * shrink);
    // A very thin image rounds its short side up to one pixel, which can leave the product
    // above the cap; the long side gives way so the cap always holds.
    if (tw * th > max_embedded_pixels) {
      if (tw >= th) {
        tw = std::max(std::floor(max_embedded_pixels / th), 1.0);
      } else {
        th = std::max(std::floor(max_embedded_pixels / tw), 1.0);
      }
    }
  }
  const PixelSize target{to_u32(tw), to_u32(th)};
  if (target == source) return std::nullopt;
  return target;
}

}  // namespace veltrano::core
