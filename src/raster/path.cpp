#include "raster/path.hpp"

#include <cmath>

namespace veltrano::raster {

bool path_is_finite(std::span<const core::PathSeg> segments) {
  for (const core::PathSeg& seg : segments) {
    for (int i = 0; i < core::point_count(seg.kind); ++i) {
      if (!std::isfinite(static_cast<float>(seg.pts[i].x)) ||
          !std::isfinite(static_cast<float>(seg.pts[i].y))) {
        return false;
      }
    }
  }
  return true;
}

std::optional<agg::path_storage> build_path(std::span<const core::PathSeg> segments) {
  agg::path_storage path;
  size_t elements = 0;
  bool last_was_move = false;
  bool subpath_open = false;
  double start_x = 0, start_y = 0;

  for (const core::PathSeg& seg : segments) {
    float p[3][2] = {};
    const int n = core::point_count(seg.kind);
    for (int i = 0; i < n; ++i) {
      p[i][0] = static_cast<float>(seg.pts[i].x);
      p[i][1] = static_cast<float>(seg.pts[i].y);
      if (!std::isfinite(p[i][0]) || !std::isfinite(p[i][1])) return std::nullopt;
    }
    if (seg.kind == core::SegKind::MoveTo) {
      if (last_was_move) {
        path.modify_vertex(path.total_vertices() - 1, p[0][0], p[0][1]);
      } else {
        path.move_to(p[0][0], p[0][1]);
        ++elements;
      }
      start_x = p[0][0];
      start_y = p[0][1];
      last_was_move = true;
      subpath_open = true;
      continue;
    }
    if (seg.kind == core::SegKind::Close) {
      if (subpath_open && !last_was_move) {
        path.close_polygon();
        ++elements;
      }
      subpath_open = false;
      last_was_move = false;
      continue;
    }
    if (!subpath_open) {
      path.move_to(start_x, start_y);
      ++elements;
      subpath_open = true;
    }
    switch (seg.kind) {
      case core::SegKind::LineTo: path.line_to(p[0][0], p[0][1]); break;
      case core::SegKind::QuadTo: path.curve3(p[0][0], p[0][1], p[1][0], p[1][1]); break;
      default: path.curve4(p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1]); break;
    }
    ++elements;
    last_was_move = false;
  }
  if (elements < 2) return std::nullopt;
  return path;
}

}  // namespace veltrano::raster
