#pragma once

#include <optional>
#include <span>

#include <agg_path_storage.h>

#include "core/scene.hpp"

namespace veltrano::raster {

// The rasterizer path of a scene path, its coordinates narrowed to f32. A move directly
// after a move replaces it, and drawing after a close starts again at the closed subpath's
// start. Nothing results from fewer than two elements or from a non-finite coordinate.
std::optional<agg::path_storage> build_path(std::span<const core::PathSeg> segments);

// Whether every coordinate of the path is finite once narrowed to f32.
bool path_is_finite(std::span<const core::PathSeg> segments);

}  // namespace veltrano::raster
