/*
 * Builds marker nodes. append_marker writes one marker outline centred on (0, 0), and both add
 * functions map every data point through a DataTransform, keep only the finite positions and
 * append a single MarkersNode that stamps that outline at each kept position. "+" and "x" have no
 * area, so they are drawn by a stroke alone, while the other shapes are filled.
 */
#include "core/markers.hpp"

#include <algorithm>
#include <cmath>

#include "core/builders.hpp"

namespace veltrano::core {

namespace {

// Marker circles are coarser than clip circles: within 0.2 units of the true outline.
constexpr double kMarkerCircleTolerance = 0.2;

// The first point becomes a move and the rest become lines, then the outline is closed: three
// points give move, line, line, close.
void polygon(Path& path, std::initializer_list<Point> points) {
  bool first = true;
  for (const Point& p : points) {
    path.push_back(first ? PathSeg::move_to(p) : PathSeg::line_to(p));
    first = false;
  }
  path.push_back(PathSeg::close());
}

// Two open segments with no close, so the shape encloses no area and only a stroke can show it.
void strokes(Path& path, Point a0, Point a1, Point b0, Point b1) {
  path.insert(path.end(), {PathSeg::move_to(a0), PathSeg::line_to(a1), PathSeg::move_to(b0),
                           PathSeg::line_to(b1)});
}

bool is_stroke_only(std::string_view marker) { return marker == "+" || marker == "x"; }

Stroke round_stroke(Color color, double width) {
  return Stroke{color, width, std::nullopt, LineCap::Round, LineJoin::Round};
}

// Each index below `n` whose mapped position is finite, in order.
template <class Keep>
void for_each_position(std::span<const double> xs, std::span<const double> ys, size_t n,
                       const DataTransform& map, Keep keep) {
  // n is never above either span's length, so both indexings stay in range; a NaN or infinite
  // result on either axis drops the point.
  for (size_t i = 0; i < n; ++i) {
    const Point p{map.x(xs[i]), map.y(ys[i])};
    if (std::isfinite(p.x) && std::isfinite(p.y)) keep(i, p);
  }
}

// The diameter is halved into the radius append_marker expects: a diameter of 10 gives a square
// spanning -5 to 5.
MarkersNode marker_node(std::string_view marker, double diameter) {
  MarkersNode node;
  append_marker(node.marker, marker, diameter / 2);
  return node;
}

}  // namespace

void append_marker(Path& path, std::string_view marker, double r) {
  if (marker == "^") {
    polygon(path, {{0, -r}, {0.95 * r, 0.8 * r}, {-0.95 * r, 0.8 * r}});
  } else if (marker == "v") {
    // The mirror of "^" through the x axis, listed in the opposite order.
    polygon(path, {{0, r}, {-0.95 * r, -0.8 * r}, {0.95 * r, -0.8 * r}});
  } else if (marker == "s") {
    polygon(path, {{-r, -r}, {r, -r}, {r, r}, {-r, r}});
  } else if (marker == "D") {
    polygon(path, {{0, -r}, {0.8 * r, 0}, {0, r}, {-0.8 * r, 0}});
  } else if (marker == "+") {
    strokes(path, {-r, 0}, {r, 0}, {0, -r}, {0, r});
  } else if (marker == "x") {
    strokes(path, {-r, -r}, {r, r}, {-r, r}, {r, -r});
  } else {
    // Any other name, the empty string included, falls back to a circle.
    const Path circle = circle_path(0, 0, r, kMarkerCircleTolerance);
    path.insert(path.end(), circle.begin(), circle.end());
  }
}

void add_markers_xform(Scene& scene, std::span<const double> xs, std::span<const double> ys,
                       const DataTransform& map, std::string_view marker, double diameter,
                       Color fill, MarkerEdge edge) {
  MarkersNode node = marker_node(marker, diameter);
  // Points beyond the shorter span are ignored, and the reserve is only an upper bound because
  // non-finite points are dropped.
  const size_t n = std::min(xs.size(), ys.size());
  node.positions.reserve(n);
  for_each_position(xs, ys, n, map, [&](size_t, Point p) { node.positions.push_back(p); });
  // The edge color falls back to the fill color, and the width is raised to at least 1, so an edge
  // width of 0.5 becomes 1.
  if (is_stroke_only(marker)) {
    // An open cross has no area: it is drawn by its stroke alone, at least 1 pt wide.
    node.stroke = round_stroke(edge.color.value_or(fill), std::fmax(edge.width, 1.0));
  } else {
    node.fill = fill;
    // A filled shape gets an outline only when an edge color is given.
    if (edge.color) node.stroke = round_stroke(*edge.color, edge.width);
  }
  scene.append(Node{std::move(node)});
}

void add_markers_xform_colored(Scene& scene, std::span<const double> xs,
                               std::span<const double> ys, const DataTransform& map,
                               std::string_view marker, double diameter,
                               std::span<const Color> colors, MarkerEdge edge) {
  MarkersNode node = marker_node(marker, diameter);
  // colors is parallel to xs and ys, so all three bound n, and colors[i] stays in range inside the
  // callback.
  const size_t n = std::min({xs.size(), ys.size(), colors.size()});
  node.positions.reserve(n);
  std::vector<Color> kept;
  kept.reserve(n);
  for_each_position(xs, ys, n, map, [&](size_t i, Point p) {
    node.positions.push_back(p);
    kept.push_back(colors[i]);
  });
  // The node's fill is the first kept color; when every point is dropped there is no fill and
  // colors is an empty vector.
  if (!kept.empty()) node.fill = kept.front();
  node.colors = std::move(kept);
  if (edge.color) node.stroke = round_stroke(*edge.color, edge.width);
  // Scene::append puts the node into the innermost open group, else into the scene root.
  scene.append(Node{std::move(node)});
}

}  // namespace veltrano::core
