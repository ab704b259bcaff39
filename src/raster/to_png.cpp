#include "raster/to_png.hpp"

#include <cmath>

#include "png/encode.hpp"
#include "raster/render.hpp"

namespace veltrano::raster {

std::vector<uint8_t> scene_to_png(const core::Scene& scene, double dpi, bool transparent) {
  if (!(std::isfinite(dpi) && dpi > 0)) dpi = 72;
  Pixmap pixmap = render_pixmap(scene, transparent, dpi / 72);
  if (transparent) png::unpremultiply(pixmap.data);
  const uint32_t width = pixmap.width, height = pixmap.height;
  png::check_frame_len(pixmap.data.size(), size_t{width} * 4, width, height);
  png::ZlibParts zlib = png::frame_zlib(pixmap.data, size_t{width} * 4, height);
  // The raster goes before the file is assembled, so the two are never held together.
  pixmap = Pixmap{};
  return png::png_file(std::move(zlib), width, height, png::pixels_per_metre(dpi));
}

}  // namespace veltrano::raster
