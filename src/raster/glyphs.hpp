#pragma once

// Text nodes: glyph outlines read from the run's font and filled one glyph at a time.

#include <cstddef>

#include <agg_path_storage.h>

#include "core/scene.hpp"
#include "raster/canvas.hpp"
#include "raster/draw.hpp"

namespace veltrano::raster {

// Builds the rasterizer path of one glyph outline: font units scaled by `scale`, y flipped
// from the font's y-up into the page's y-down, placed at the pen origin (ox, oy).
class GlyphPen {
 public:
  GlyphPen(float ox, float oy, float scale) : ox_(ox), oy_(oy), scale_(scale) {}

  void move_to(float x, float y);
  void line_to(float x, float y);
  void quad_to(float cx, float cy, float x, float y);
  void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y);
  void close();

  // The outline, or null when it has fewer than two elements (such as a space).
  agg::path_storage* finished() { return elements_ >= 2 ? &path_ : nullptr; }

 private:
  float px(float x) const { return ox_ + x * scale_; }
  float py(float y) const { return oy_ - y * scale_; }
  void drawn() {
    ++elements_;
    last_was_move_ = false;
  }

  agg::path_storage path_;
  float ox_, oy_, scale_;
  size_t elements_ = 0;
  bool last_was_move_ = false;
};

// Fills every glyph of every run with the node's color (non-zero rule). Throws
// InternalError for a run whose font cannot be opened: text nodes only carry fonts the
// system resolved itself.
void render_text(const Canvas& canvas, const core::TextNode& node, const Transform& transform,
                 const Mask* mask);

}  // namespace veltrano::raster
