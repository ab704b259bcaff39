#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/scale.hpp"
#include "core/scene.hpp"

namespace veltrano::core {

// The outline of a named marker of radius r centred on (0, 0); unknown names give a circle.
void append_marker(Path& path, std::string_view marker, double r);

struct MarkerEdge {
  std::optional<Color> color;
  double width = 1.0;
};

// One MarkersNode of all points mapped through a DataTransform, whatever their number.
void add_markers_xform(Scene& scene, std::span<const double> xs, std::span<const double> ys,
                       const DataTransform& map, std::string_view marker, double diameter,
                       Color fill, MarkerEdge edge);

// One fill color per data point; points beyond the shortest of xs, ys and colors are ignored
// and a dropped point drops its color.
void add_markers_xform_colored(Scene& scene, std::span<const double> xs,
                               std::span<const double> ys, const DataTransform& map,
                               std::string_view marker, double diameter,
                               std::span<const Color> colors, MarkerEdge edge);

}  // namespace veltrano::core
