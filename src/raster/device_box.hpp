#pragma once

#include <algorithm>
#include <cmath>

#include "raster/canvas.hpp"
#include "raster/draw.hpp"

namespace veltrano::raster {

// An axis-aligned box in device pixels that holds every pixel some geometry can touch.
// Geometry with a coordinate that is not finite gets the unbounded box: it is drawn (and
// then rejected) wherever it is, never skipped on a guess.
struct DeviceBox {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;

  static DeviceBox unbounded() { return {-INFINITY, -INFINITY, INFINITY, INFINITY}; }

  bool empty() const { return !(x0 <= x1 && y0 <= y1); }

  void add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
      *this = unbounded();
      return;
    }
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }

  void add(const DeviceBox& b) {
    if (b.empty()) return;
    x0 = std::min(x0, b.x0);
    y0 = std::min(y0, b.y0);
    x1 = std::max(x1, b.x1);
    y1 = std::max(y1, b.y1);
  }

  // The box of `local` mapped through `t`.
  static DeviceBox mapped(const DeviceBox& local, const Transform& t) {
    DeviceBox b;
    if (local.empty()) return b;
    for (double x : {local.x0, local.x1}) {
      for (double y : {local.y0, local.y1}) {
        double u = x, v = y;
        t.transform(&u, &v);
        b.add(u, v);
      }
    }
    return b;
  }

  DeviceBox grown(double margin) const {
    if (empty()) return *this;
    if (!std::isfinite(margin)) return unbounded();
    return {x0 - margin, y0 - margin, x1 + margin, y1 + margin};
  }

  DeviceBox intersected(const DeviceBox& b) const {
    DeviceBox r{std::max(x0, b.x0), std::max(y0, b.y0), std::min(x1, b.x1), std::min(y1, b.y1)};
    return r.empty() ? DeviceBox{} : r;
  }

  bool within(double limit) const {
    return x0 >= -limit && y0 >= -limit && x1 <= limit && y1 <= limit;
  }

  // Whether nothing inside the box can change a pixel of the canvas. A closed outline lying
  // wholly left of the canvas adds no coverage to its first column: its covers cancel row by
  // row.
  bool misses(const Canvas& canvas) const {
    if (canvas.rasterization.cull_nothing) return false;
    return empty() || y1 < double(canvas.top) || y0 > double(canvas.bottom) ||
           x1 < double(canvas.left) || x0 > double(canvas.end_column());
  }
};

// How far single-precision rounding can move a point within `extent` of the local origin,
// in device pixels under `t` (generously).
inline double rounding_reach(double extent, const Transform& t) {
  const double norm = std::abs(t.sx) + std::abs(t.shy) + std::abs(t.shx) + std::abs(t.sy);
  return extent * norm * 1e-6;
}

}  // namespace veltrano::raster
