#pragma once

// The values the scene renderer hands to the document writer.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/scene.hpp"

namespace veltrano::pdf {

struct Rgb8 {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

struct Fill {
  Rgb8 color;
  float opacity = 1.0f;
  core::FillRule rule = core::FillRule::NonZero;
};

struct Dash {
  std::vector<float> array;
  float offset = 0;
};

struct Stroke {
  Rgb8 color;
  float opacity = 1.0f;
  float width = 1.0f;
  float miter_limit = 10.0f;
  core::LineCap cap = core::LineCap::Butt;
  core::LineJoin join = core::LineJoin::Miter;
  std::optional<Dash> dash;
};

// One path element in single precision; `pts` holds point_count(kind) points.
struct PathElem {
  core::SegKind kind = core::SegKind::Close;
  std::array<std::array<float, 2>, 3> pts{};
};

// A path as the writer accepts it: starts with MoveTo, at least two elements, all finite.
struct Path {
  std::vector<PathElem> elems;
};

// One glyph of a run, lengths in units of the font size; y grows downwards.
struct GlyphRecord {
  uint16_t glyph_id = 0;
  uint32_t text_start = 0, text_end = 0;  // byte range of the run's text this glyph shows
  float x_advance = 0, x_offset = 0, y_offset = 0, y_advance = 0;
};

// Maps (x, y) to (a·x + c·y + e, b·x + d·y + f).
struct Transform {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

}  // namespace veltrano::pdf
