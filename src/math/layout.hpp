#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/scene.hpp"

namespace veltrano::math {

// One drawing item of a laid-out box. Glyphs carry a run and its origin; Fill and Stroke a
// path already in box coordinates. Items without a color take the caller's color.
struct Draw {
  enum class Kind : uint8_t { Glyphs, Fill, Stroke };
  Kind kind = Kind::Fill;
  core::GlyphRun run;
  core::Point origin;
  core::Path path;
  double stroke_width = 0;
  std::optional<core::Color> color;
};

// The glyph at one end of a box, for kerning against neighbours and scripts.
struct GlyphRecord {
  bool kern_eligible = false;  // only a glyph taken from the main math font
  uint16_t glyph = 0;
  float size = 0;
};

// A laid-out box: x right, y down, baseline at y = 0, left edge at x = 0.
struct Layout {
  std::vector<Draw> draws;
  GlyphRecord first, last;
  float width = 0, ascent = 0, depth = 0;
  float italic = 0;
};

// Closed rectangle through the four corners.
core::Path rect_path(double x0, double y0, double x1, double y1);
Draw fill(core::Path path);
Draw stroke_poly(const std::vector<core::Point>& points, double width);
Draw single_glyph_run(const core::FontData& font, uint16_t glyph, char32_t c, float advance,
                      float size);
void translate_path(core::Path& path, double dx, double dy);
// Appends the source's draws moved by (dx, dy).
void place(std::vector<Draw>& target, Layout source, double dx, double dy);

}  // namespace veltrano::math
