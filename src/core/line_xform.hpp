#pragma once

#include <span>

#include "core/scale.hpp"
#include "core/scene.hpp"

namespace veltrano::core {

// Fast paths that take raw data arrays and map them to the current local space through a
// DataTransform natively: one node per call whatever the number of points.

struct LineSimplify {
  bool enabled = true;
  double threshold = 0.1;  // corridor width in points; ≤ 0 or NaN keeps every point
};

// Polyline through the mapped points of the common length of xs and ys, broken into separate
// subpaths at points whose mapped coordinates are not finite, each run simplified.
Path line_path(std::span<const double> xs, std::span<const double> ys, const DataTransform& map,
               LineSimplify simplify);

// Appends a stroked PathNode of line_path (also when the path is empty).
void add_line_xform(Scene& scene, std::span<const double> xs, std::span<const double> ys,
                    const DataTransform& map, Stroke stroke, LineSimplify simplify);

// Closed polygon along (seq, lo) forwards and (seq, hi) backwards, or with the coordinates
// swapped for a vertical band; non-finite points are skipped. Empty when fewer than two data
// points or fewer than three polygon points remain.
Path band_path(std::span<const double> seq, std::span<const double> lo,
               std::span<const double> hi, const DataTransform& map, bool swap_axes);

// Appends a filled PathNode of band_path, or nothing when the polygon is empty.
void add_band_xform(Scene& scene, std::span<const double> seq, std::span<const double> lo,
                    std::span<const double> hi, const DataTransform& map, Color fill,
                    bool swap_axes);

}  // namespace veltrano::core
