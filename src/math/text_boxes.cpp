/*
 * Builds math layout boxes for plain text in the body face chosen by the selector's bold and
 * italic flags. Both functions shape text into glyph runs, take the width as the summed advance of
 * the runs, and take ascent and depth from the vertical metrics at the given size. Each run
 * becomes one glyph draw.
 */
#include "math/text_boxes.hpp"

#include <algorithm>

#include "text/shape.hpp"
#include "text/unicode.hpp"
#include "text/vmetrics.hpp"

namespace veltrano::math {

namespace {

// The body face picked by the selector's bold and italic flags.
const core::FontData& selected_body(const MathFontSet& set) {
  // Faces are indexed bold*2+italic: bold alone picks index 2, and bold italic picks 3.
  return set.body[static_cast<size_t>(set.bold) * 2 + static_cast<size_t>(set.italic)];
}

Draw glyphs_draw(core::GlyphRun run) {
  Draw d;
  d.kind = Draw::Kind::Glyphs;
  d.run = std::move(run);
  return d;
}

}  // namespace

Layout text_run(const Engine& engine, std::u32string_view text, float size) {
  const core::FontData& face = selected_body(engine.set);
  Layout out;
  core::GlyphRun run = text::shape_text(face, text::encode_utf8(text), size);
  out.width = text::total_advance(run);
  const auto metrics = text::font_vmetrics(face, size);
  // Clamped at zero so a face with a negative ascent or depth cannot shrink the box.
  out.ascent = std::max(metrics[0], 0.0f);
  out.depth = std::max(metrics[1], 0.0f);
  out.draws.push_back(glyphs_draw(std::move(run)));
  return out;
}

Layout shaped_text_layout(const MathFontSet& set, std::string_view text, float size) {
  Layout out;
  // Empty text gives a box that is zero in every extent and has no draws.
  if (text.empty()) return out;
  for (core::GlyphRun& run : text::shape_with_fallback(selected_body(set), set.fallbacks, text, size)) {
    out.width += text::total_advance(run);
    const auto metrics = text::font_vmetrics(run.font, size);
    // Fallback runs may use other faces, so the box takes the tallest ascent and the deepest depth
    // among them.
    out.ascent = std::max(out.ascent, metrics[0]);
    out.depth = std::max(out.depth, metrics[1]);
    out.draws.push_back(glyphs_draw(std::move(run)));
  }
  return out;
}

}  // namespace veltrano::math
