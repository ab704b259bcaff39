/*
 * Turns scene path segments into a rasterizer path: core::normalise_path walks the segments and
 * reports each step to a sink that appends it to an agg::path_storage.
 */
#include "raster/path.hpp"

#include "core/path_rules.hpp"

namespace veltrano::raster {

namespace {

struct AggPathSink {
  agg::path_storage& path;
  void move_to(double x, double y) { path.move_to(x, y); }
  // Overwrites the position of the last stored vertex instead of adding a vertex.
  void replace_move(double x, double y) { path.modify_vertex(path.total_vertices() - 1, x, y); }
  void line_to(double x, double y) { path.line_to(x, y); }
  void quad_to(double x1, double y1, double x, double y) { path.curve3(x1, y1, x, y); }
  void cubic_to(double x1, double y1, double x2, double y2, double x, double y) {
    path.curve4(x1, y1, x2, y2, x, y);
  }
  void close() { path.close_polygon(); }
};

}  // namespace

std::optional<agg::path_storage> build_path(std::span<const core::PathSeg> segments) {
  agg::path_storage path;
  AggPathSink sink{path};
  if (!core::normalise_path(segments, sink)) return std::nullopt;
  return path;
}

}  // namespace veltrano::raster
