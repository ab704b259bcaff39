#pragma once

#include <optional>

#include "core/scene.hpp"
#include "raster/draw.hpp"

namespace veltrano::raster {

// A polyline with many vertices to each device pixel, cut to the vertices that decide its
// ink: of every run of consecutive vertices inside one pixel column (one pixel row when
// the line travels less vertically than horizontally), the first, the extremes along and
// across the column and the last, in their original order. Stroking the subset covers the
// same span of every column as stroking all of them; it differs only in the anti-aliased
// fringe within a pixel of the column's sides (the caller keeps it to solid strokes with
// round or bevel joins, whose outline follows the vertices closely). Nothing results (draw
// the path as it is) for paths with curves or closed subpaths, coordinates that are not
// finite as floats or in device space, or fewer than `kDenseVerticesPerPixel` vertices to
// each column spanned.
std::optional<core::Path> thin_dense_polyline(const core::Path& path, const Transform& t);

inline constexpr double kDenseVerticesPerPixel = 16;

}  // namespace veltrano::raster
