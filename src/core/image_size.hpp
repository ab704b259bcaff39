#pragma once

#include <cstdint>
#include <optional>

#include "core/scene.hpp"

// How large images are when they are resampled for a page or a raster.

namespace veltrano::core {

struct PixelSize {
  uint32_t width = 0, height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// Images are never resampled to more than this many pixels.
inline constexpr double max_embedded_pixels = 16'000'000;

// The resolution images are embedded at: `dpi` when finite and positive, else 200.
double dpi_for_images(double dpi);

// The pixel size at which an image of `source` pixels, drawn into `width` × `height` points
// under the accumulated `transform`, is embedded at `dpi` (200 when not finite and positive).
// Images that already have one pixel per point are not enlarged. nullopt: embed the source
// pixels as they are.
std::optional<PixelSize> embedded_image_size(PixelSize source, double width, double height,
                                             const Affine& transform, double dpi);

}  // namespace veltrano::core
