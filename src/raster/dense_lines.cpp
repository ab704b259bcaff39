#include "raster/dense_lines.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrano::raster {

namespace {

struct DevicePoint {
  double along, across;  // device coordinates along the axis cut into columns, and across it
};

// Appends the kept vertices of one run [begin, end) of `points` (all in one pixel column).
void keep_run(const core::Path& path, const std::vector<DevicePoint>& points, size_t begin,
              size_t end, core::Path& out) {
  size_t extremes[4] = {begin, begin, begin, begin};
  for (size_t i = begin + 1; i < end; ++i) {
    if (points[i].across < points[extremes[0]].across) extremes[0] = i;
    if (points[i].across > points[extremes[1]].across) extremes[1] = i;
    if (points[i].along < points[extremes[2]].along) extremes[2] = i;
    if (points[i].along > points[extremes[3]].along) extremes[3] = i;
  }
  std::sort(std::begin(extremes), std::end(extremes));
  out.push_back(path[begin]);
  size_t previous = begin;
  for (size_t i : extremes) {
    if (i != previous) out.push_back(path[i]);
    previous = i;
  }
  if (end - 1 != previous) out.push_back(path[end - 1]);
}

}  // namespace

std::optional<core::Path> thin_dense_polyline(const core::Path& path, const Transform& t) {
  if (double(path.size()) < kDenseVerticesPerPixel) return std::nullopt;
  std::vector<DevicePoint> points(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    const core::PathSeg& seg = path[i];
    if (seg.kind != core::SegKind::MoveTo && seg.kind != core::SegKind::LineTo) {
      return std::nullopt;
    }
    double x = seg.pts[0].x, y = seg.pts[0].y;
    // The whole path draws nothing if a coordinate does not fit the rasterizer's floats.
    if (!std::isfinite(static_cast<float>(x)) || !std::isfinite(static_cast<float>(y))) {
      return std::nullopt;
    }
    t.transform(&x, &y);
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    points[i] = {x, y};
  }
  // Until here `along` is x and `across` y. Columns follow the axis the line travels least
  // along, where consecutive vertices share a pixel: the x of a time series, whatever its
  // aspect.
  double travel_x = 0, travel_y = 0;
  for (size_t i = 1; i < path.size(); ++i) {
    travel_x += std::abs(points[i].along - points[i - 1].along);
    travel_y += std::abs(points[i].across - points[i - 1].across);
  }
  if (travel_y < travel_x) {
    for (DevicePoint& p : points) std::swap(p.along, p.across);
  }
  const auto [low, high] = std::minmax_element(
      points.begin(), points.end(),
      [](const DevicePoint& a, const DevicePoint& b) { return a.along < b.along; });
  if (double(path.size()) < kDenseVerticesPerPixel * (high->along - low->along + 1)) {
    return std::nullopt;
  }

  core::Path out;
  size_t run = 0;
  double column = std::floor(points[0].along);
  for (size_t i = 1; i <= path.size(); ++i) {
    const bool ends = i == path.size() || path[i].kind == core::SegKind::MoveTo ||
                      std::floor(points[i].along) != column;
    if (!ends) continue;
    keep_run(path, points, run, i, out);
    if (i < path.size()) {
      run = i;
      column = std::floor(points[i].along);
    }
  }
  return out;
}

}  // namespace veltrano::raster
