#pragma once

#include <cmath>
#include <cstddef>
#include <span>

#include "core/scene.hpp"

namespace veltrano::core {

// Whether every coordinate of the path is finite once narrowed to f32, the precision every
// backend draws in.
bool path_is_finite(std::span<const PathSeg> segments);

// Feeds the drawing elements of a scene path, its coordinates narrowed to f32, to `sink` by the
// rules every backend shares: a move directly after a move replaces it (sink.replace_move), and
// drawing after a close starts again at the closed subpath's start. Returns false, leaving the
// sink's content meaningless, for fewer than two elements or a non-finite coordinate.
template <class Sink>
bool normalise_path(std::span<const PathSeg> segments, Sink& sink) {
  size_t elements = 0;
  bool last_was_move = false;
  bool subpath_open = false;
  double start_x = 0, start_y = 0;

  for (const PathSeg& seg : segments) {
    float p[3][2] = {};
    const int n = point_count(seg.kind);
    for (int i = 0; i < n; ++i) {
      p[i][0] = static_cast<float>(seg.pts[i].x);
      p[i][1] = static_cast<float>(seg.pts[i].y);
      if (!std::isfinite(p[i][0]) || !std::isfinite(p[i][1])) return false;
    }
    if (seg.kind == SegKind::MoveTo) {
      if (last_was_move) {
        sink.replace_move(p[0][0], p[0][1]);
      } else {
        sink.move_to(p[0][0], p[0][1]);
        ++elements;
      }
      start_x = p[0][0];
      start_y = p[0][1];
      last_was_move = true;
      subpath_open = true;
      continue;
    }
    if (seg.kind == SegKind::Close) {
      if (subpath_open && !last_was_move) {
        sink.close();
        ++elements;
      }
      subpath_open = false;
      last_was_move = false;
      continue;
    }
    if (!subpath_open) {
      sink.move_to(start_x, start_y);
      ++elements;
      subpath_open = true;
    }
    switch (seg.kind) {
      case SegKind::LineTo: sink.line_to(p[0][0], p[0][1]); break;
      case SegKind::QuadTo: sink.quad_to(p[0][0], p[0][1], p[1][0], p[1][1]); break;
      default: sink.cubic_to(p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1]); break;
    }
    ++elements;
    last_was_move = false;
  }
  return elements >= 2;
}

// A sink that keeps nothing: normalise_path with it tells whether a path draws at all.
struct NoPathSink {
  void move_to(double, double) {}
  void replace_move(double, double) {}
  void line_to(double, double) {}
  void quad_to(double, double, double, double) {}
  void cubic_to(double, double, double, double, double, double) {}
  void close() {}
};

}  // namespace veltrano::core
