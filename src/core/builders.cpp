/*
 * Builds scene pieces: the name parsers map unknown names to defaults, the path helpers emit move,
 * line, cubic and close sequences, and the group pair keeps a stack of open groups on the scene.
 * begin_group pushes a Group onto scene.group_stack and end_group pops the innermost one and hands
 * it to scene.append, so each begin_group needs a matching end_group before its group reaches the
 * scene.
 */
#include "core/builders.hpp"

#include "core/error.hpp"

#include <cmath>
#include <string>
#include <numbers>

namespace veltrano::core {

LineCap parse_cap(std::string_view name) {
  if (name == "square") return LineCap::Square;
  if (name == "round") return LineCap::Round;
  return LineCap::Butt;
}

LineJoin parse_join(std::string_view name) {
  if (name == "miter") return LineJoin::Miter;
  if (name == "bevel") return LineJoin::Bevel;
  return LineJoin::Round;
}

FillRule parse_fill_rule(std::string_view name) {
  return name == "evenodd" ? FillRule::EvenOdd : FillRule::NonZero;
}

Stroke make_stroke(Color color, double width, std::optional<std::vector<float>> dash,
                   LineCap cap, LineJoin join) {
  if (dash && dash->size() < 2) dash.reset();
  return Stroke{color, width, std::move(dash), cap, join};
}

Path polyline_path(std::span<const Point> points, bool close) {
  Path path;
  if (points.empty()) return path;
  // One segment per point plus the close; a single point gives a lone MoveTo.
  path.reserve(points.size() + (close ? 1 : 0));
  path.push_back(PathSeg::move_to(points.front()));
  for (const Point& p : points.subspan(1)) path.push_back(PathSeg::line_to(p));
  if (close) path.push_back(PathSeg::close());
  return path;
}

Path rect_path(double x, double y, double w, double h) {
  return {PathSeg::move_to({x, y}), PathSeg::line_to({x + w, y}),
          PathSeg::line_to({x + w, y + h}), PathSeg::line_to({x, y + h}), PathSeg::close()};
}

Path circle_path(double cx, double cy, double r, double tolerance) {
  // Four arcs keep the radial error under the tolerance up to about 5100 tolerances of radius
  // with the optimal handle factor; beyond that the arc count grows with the sixth root.
  const double s = std::abs(r) / tolerance;
  int n = 4;
  double k = 0.551915024494;
  if (!(s < 5099.959200326397)) {
    // Example: r = 1000 with tolerance 0.05 gives s = 20000, and (1.1163 · 20000)^(1/6) ≈ 5.3
    // rounds up to 6 arcs, whose handle factor is 4/3 · tan(π/12) ≈ 0.357.
    const double arcs = std::ceil(std::pow(1.1163 * s, 1.0 / 6.0));
    // NaN or infinite radii still get a bounded outline; renderers skip the degenerate values.
    n = std::isfinite(arcs) ? static_cast<int>(std::min(arcs, 1024.0)) : 4;
    k = 4.0 / 3.0 * std::tan(std::numbers::pi / (2.0 * n));
  }
  Path path;
  // Room for the MoveTo, the n cubics and the Close.
  path.reserve(static_cast<size_t>(n) + 2);
  path.push_back(PathSeg::move_to({cx + r, cy}));
  const double turn = 2.0 * std::numbers::pi;
  double c0 = 1.0, s0 = 0.0;
  for (int i = 1; i <= n; ++i) {
    const bool last = i == n;
    const double angle = i * turn / n;
    // The last arc ends exactly at angle 0 rather than at the cosine and sine of 2π, so the
    // outline closes on its start point without rounding drift.
    const double c1 = last ? 1.0 : std::cos(angle);
    const double s1 = last ? 0.0 : std::sin(angle);
    // Each control point lies k radii along the unit tangent (−sin, cos) from an arc end, forward
    // from the start and backward from the end.
    path.push_back(PathSeg::cubic_to({cx + r * (c0 - k * s0), cy + r * (s0 + k * c0)},
                                     {cx + r * (c1 + k * s1), cy + r * (s1 - k * c1)},
                                     {cx + r * c1, cy + r * s1}));
    c0 = c1;
    s0 = s1;
  }
  path.push_back(PathSeg::close());
  return path;
}

void begin_group(Scene& scene, const GroupSpec& params) {
  if (scene.group_stack.size() >= kMaxGroupDepth) {
    throw Error("groups can be nested at most " + std::to_string(kMaxGroupDepth) + " deep");
  }
  Group group;
  group.transform = params.transform;
  group.opacity = params.opacity;
  // With neither clip given, group.clip stays unset and the group draws unclipped.
  if (params.clip_circle) {
    const auto [cx, cy, r] = *params.clip_circle;
    group.clip = ClipPath{circle_path(cx, cy, r), FillRule::NonZero};
  } else if (params.clip_rect) {
    const auto [x, y, w, h] = *params.clip_rect;
    group.clip = ClipPath{rect_path(x, y, w, h), FillRule::NonZero};
  }
  scene.group_stack.push_back(std::move(group));
}

void end_group(Scene& scene) {
  if (scene.group_stack.empty()) return;
  // The group is moved out before pop_back so it survives the pop, then appended to the scene as
  // one node.
  Group group = std::move(scene.group_stack.back());
  scene.group_stack.pop_back();
  scene.append(Node{std::move(group)});
}

}  // namespace veltrano::core
