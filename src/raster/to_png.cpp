#include "raster/to_png.hpp"

#include <cmath>

#include "raster/png.hpp"
#include "raster/render.hpp"

namespace veltrano::raster {

std::vector<uint8_t> scene_to_png(const core::Scene& scene, double dpi, bool transparent) {
  if (!(std::isfinite(dpi) && dpi > 0)) dpi = 72;
  Pixmap pixmap = render_pixmap(scene, transparent, dpi / 72);
  if (transparent) unpremultiply(pixmap.data);
  return encode_png(pixmap.data, pixmap.width, pixmap.height, pixels_per_metre(dpi));
}

}  // namespace veltrano::raster
