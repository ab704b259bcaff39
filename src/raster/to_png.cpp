#include "raster/to_png.hpp"

#include <cmath>

#include "raster/png.hpp"
#include "raster/render.hpp"

namespace veltrano::raster {

std::vector<uint8_t> scene_to_png(const core::Scene& scene, double dpi, bool transparent) {
  if (!(std::isfinite(dpi) && dpi > 0)) dpi = 72;
  Pixmap pixmap = render_pixmap(scene, transparent, dpi / 72);
  if (transparent) unpremultiply(pixmap.data);
  const uint32_t width = pixmap.width, height = pixmap.height;
  check_frame_len(pixmap.data.size(), size_t{width} * 4, width, height);
  ZlibParts zlib = frame_zlib(pixmap.data, size_t{width} * 4, height);
  // The raster goes before the file is assembled, so the two are never held together.
  pixmap = Pixmap{};
  return png_file(std::move(zlib), width, height, pixels_per_metre(dpi));
}

}  // namespace veltrano::raster
