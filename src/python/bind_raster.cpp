/*
 * to_png renders the scene to an 8-bit RGBA PNG at the requested dpi, optionally leaving the page
 * transparent, with the GIL released during the render.
 */
#include "python/bindings.hpp"

#include "python/boundary.hpp"
#include "python/result.hpp"
#include "raster/to_png.hpp"

namespace veltrano::py {

namespace {

PyObject* to_png(const core::Scene& scene, const Args& args) {
  const double dpi = args.get<double>(0, 200.0);
  const bool transparent = args.get<bool>(1, false);
  const std::vector<uint8_t> png =
      without_gil([&] { return raster::scene_to_png(scene, dpi, transparent); });
  return to_bytes(png);
}

}  // namespace

// Pixel size is points * dpi / 72: for example, a 360-point-wide scene at the 200.0 default gives
// 360 * 200 / 72 = 1000 pixels.
const SceneMethodDef to_png_method{
    {"to_png",
     {{"dpi", "200.0"}, {"transparent", "False"}},
     "Render the scene to a PNG image.\n"
     "\n"
     "Parameters:\n"
     "  dpi: pixels per inch: the image is width * dpi / 72 by height * dpi / 72 pixels.\n"
     "  transparent: leave the page transparent instead of white.\n"
     "\n"
     "Returns: the PNG file as bytes (8-bit RGBA).\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert; ValueError "
     "when the raster would exceed 4 GB; RuntimeError \"Already mutably borrowed\" while the "
     "scene is being changed.",
     "Scene"},
    nullptr, to_png};

}  // namespace veltrano::py
