#pragma once

#include <cstdint>
#include <vector>

#include "core/scene.hpp"

namespace veltrano::raster {

// The scene as a PNG file at `dpi` (not positive or not finite: 72), straight alpha when
// `transparent`. Throws veltrano::Error for rasters the renderer refuses.
std::vector<uint8_t> scene_to_png(const core::Scene& scene, double dpi, bool transparent);

}  // namespace veltrano::raster
