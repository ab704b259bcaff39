#pragma once

#include <optional>
#include <span>

#include <agg_path_storage.h>

#include "core/scene.hpp"

namespace veltrano::raster {

// The rasterizer path of a scene path by the shared path rules (core/path_rules.hpp); nothing
// when those rules give nothing.
std::optional<agg::path_storage> build_path(std::span<const core::PathSeg> segments);

}  // namespace veltrano::raster
