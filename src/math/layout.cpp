/*
 * Builds and moves the Draw items of a Layout: rectangles and open polylines as paths, a one-glyph
 * run, and the move of one box's draws into another list. Glyph draws move only by their origin;
 * path draws move by shifting every point.
 */
#include "math/layout.hpp"

#include "text/unicode.hpp"

namespace veltrano::math {

core::Path rect_path(double x0, double y0, double x1, double y1) {
  // The corners go (x0,y0), (x1,y0), (x1,y1), (x0,y1) and then close, so swapped extents still
  // give the same closed rectangle.
  return {core::PathSeg::move_to({x0, y0}), core::PathSeg::line_to({x1, y0}),
          core::PathSeg::line_to({x1, y1}), core::PathSeg::line_to({x0, y1}),
          core::PathSeg::close()};
}

Draw fill(core::Path path) {
  Draw d;
  d.kind = Draw::Kind::Fill;
  d.path = std::move(path);
  return d;
}

// The polyline is never closed, so the stroke covers only the given segments; an empty list gives
// an empty path.
Draw stroke_poly(const std::vector<core::Point>& points, double width) {
  Draw d;
  d.kind = Draw::Kind::Stroke;
  d.stroke_width = width;
  for (size_t i = 0; i < points.size(); ++i) {
    d.path.push_back(i == 0 ? core::PathSeg::move_to(points[i]) : core::PathSeg::line_to(points[i]));
  }
  return d;
}

Draw single_glyph_run(const core::FontData& font, uint16_t glyph, char32_t c, float advance,
                      float size) {
  Draw d;
  d.kind = Draw::Kind::Glyphs;
  // The glyph sits at the run's own start with the given advance, and the draw's origin stays at
  // its default for place to move.
  d.run.glyphs.push_back(core::PositionedGlyph{0, 0, advance, 0, glyph});
  text::append_utf8(d.run.text, c);
  d.run.font = font;
  d.run.size = size;
  return d;
}

void translate_path(core::Path& path, double dx, double dy) {
  for (auto& seg : path) {
    for (int i = 0; i < core::point_count(seg.kind); ++i) {
      seg.pts[static_cast<size_t>(i)].x += dx;
      seg.pts[static_cast<size_t>(i)].y += dy;
    }
  }
}

void place(std::vector<Draw>& target, Layout source, double dx, double dy) {
  // A box placed first at its own origin hands over its list whole, which keeps long
  // script chains linear.
  if (target.empty() && dx == 0 && dy == 0) {
    target = std::move(source.draws);
    return;
  }
  // Otherwise every draw is shifted: a glyph draw only through its origin, since its run is
  // positioned relative to that, and a path draw through each of its points.
  for (auto& d : source.draws) {
    if (d.kind == Draw::Kind::Glyphs) {
      d.origin.x += dx;
      d.origin.y += dy;
    } else {
      translate_path(d.path, dx, dy);
    }
    target.push_back(std::move(d));
  }
}

}  // namespace veltrano::math
