#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/scene.hpp"

namespace veltrano::core {

// Lenient name parsing: anything unrecognised takes the documented default.
LineCap parse_cap(std::string_view name);         // default Butt
LineJoin parse_join(std::string_view name);       // default Round
FillRule parse_fill_rule(std::string_view name);  // default NonZero

// A stroke description as the builders receive it; dash lists shorter than two entries
// mean a solid line.
Stroke make_stroke(Color color, double width, std::optional<std::vector<float>> dash,
                   LineCap cap, LineJoin join);

// MoveTo the first point, LineTo the rest, then Close when asked and the path is not empty.
Path polyline_path(std::span<const Point> points, bool close);

// Closed rectangle x, y, w, h as MoveTo, three LineTo and Close.
Path rect_path(double x, double y, double w, double h);

// Closed cubic-Bézier circle starting at (cx + r, cy), angles growing towards +y, within
// `tolerance` units of the true circle (clips use 0.05 pt, marker outlines 0.2).
Path circle_path(double cx, double cy, double r, double tolerance = 0.05);

struct GroupSpec {
  Affine transform;
  std::optional<std::array<double, 4>> clip_rect;    // x, y, w, h
  std::optional<std::array<double, 3>> clip_circle;  // cx, cy, r; wins over clip_rect
  float opacity = 1.0f;
};

// Renderers and the destructor walk groups recursively, so nesting is bounded well inside
// a thread's stack; a deeper group throws veltrano::Error and opens nothing.
constexpr size_t kMaxGroupDepth = 4096;

void begin_group(Scene& scene, const GroupSpec& params);
// Closes the innermost open group; does nothing when none is open.
void end_group(Scene& scene);

}  // namespace veltrano::core
