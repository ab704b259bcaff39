/*
 * Turns text into positioned glyph runs with HarfBuzz: shape_text shapes one slice with one face,
 * and shape_with_fallback cuts the text into slices by which face covers each character, shapes
 * each with shape_text and shifts it along x by the advances of the runs before it.
 */
#include "text/shape.hpp"

#include "core/error.hpp"
#include "fonts/font_cache.hpp"
#include "text/coverage.hpp"
#include "text/unicode.hpp"

#include <climits>
#include <optional>

namespace veltrano::text {

core::GlyphRun shape_text(const core::FontData& font, std::string_view text, float size) {
  const fonts::HbFont hb_font = fonts::cached_font(font);
  if (!hb_font) throw InternalError("invalid font data");
  // hb_buffer_add_utf8 takes an int length, so longer texts cannot be passed.
  if (text.size() > static_cast<size_t>(INT_MAX)) throw Error("text is too long to shape");

  const fonts::HbBuffer buffer{hb_buffer_create()};
  const int length = static_cast<int>(text.size());
  // The whole text is the item, with no context on either side.
  hb_buffer_add_utf8(buffer.get(), text.data(), length, 0, length);
  hb_buffer_guess_segment_properties(buffer.get());
  hb_shape(hb_font.get(), buffer.get(), nullptr, 0);
  if (!hb_buffer_allocation_successful(buffer.get())) throw AllocError("out of memory while shaping text");

  unsigned int count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
  // Font units become points: at size 12 and 2048 units per em, an advance of 1024 units is 6
  // points.
  const float s = size / static_cast<float>(hb_face_get_upem(hb_font_get_face(hb_font.get())));

  core::GlyphRun run;
  run.glyphs.reserve(count);
  float px = 0, py = 0;
  for (unsigned int i = 0; i < count; ++i) {
    const hb_glyph_position_t& p = positions[i];
    core::PositionedGlyph glyph;
    // The pen accumulates advances, and each glyph sits at the pen plus its own offset.
    glyph.x = px + static_cast<float>(p.x_offset) * s;
    glyph.y = py + static_cast<float>(p.y_offset) * s;
    glyph.advance = static_cast<float>(p.x_advance) * s;
    glyph.cluster = infos[i].cluster;
    glyph.glyph_id = static_cast<uint16_t>(infos[i].codepoint);
    run.glyphs.push_back(glyph);
    px += static_cast<float>(p.x_advance) * s;
    py += static_cast<float>(p.y_advance) * s;
  }
  run.text = std::string(text);
  run.font = font;
  run.size = size;
  return run;
}

float total_advance(const core::GlyphRun& run) {
  // Starting from negative zero lets an empty run return -0, while any added advance, even +0,
  // yields the ordinary sum.
  float sum = -0.0f;
  for (const core::PositionedGlyph& glyph : run.glyphs) sum += glyph.advance;
  return sum;
}

std::vector<core::GlyphRun> shape_with_fallback(const core::FontData& primary,
                                                std::span<const core::FontData> fallbacks,
                                                std::string_view text, float size) {
  const Coverage primary_coverage(primary);
  if (text.empty() || missing_glyphs(primary_coverage, text).empty()) {
    return {shape_text(primary, text, size)};
  }

  // Face 0 is the primary, face k the k-th fallback; fallback coverage is read when first needed.
  std::vector<std::optional<Coverage>> fallback_coverage(fallbacks.size());
  const auto face_for = [&](char32_t c) -> size_t {
    if (primary_coverage.covers(c)) return 0;
    for (size_t k = 0; k < fallbacks.size(); ++k) {
      // A fallback's coverage is parsed only once some character reaches it in the search, and is
      // then reused.
      if (!fallback_coverage[k]) fallback_coverage[k].emplace(fallbacks[k]);
      if (fallback_coverage[k]->covers(c)) return k + 1;
    }
    return 0;
  };
  const auto font_of = [&](size_t face) -> const core::FontData& {
    return face == 0 ? primary : fallbacks[face - 1];
  };

  std::vector<core::GlyphRun> runs;
  float offset = 0;
  const auto close_segment = [&](size_t face, size_t begin, size_t end) {
    if (begin == end) return;
    // Each run's text, and so its cluster values, are relative to its own slice, not to the whole
    // text.
    core::GlyphRun run = shape_text(font_of(face), text.substr(begin, end - begin), size);
    for (core::PositionedGlyph& glyph : run.glyphs) glyph.x += offset;
    offset += total_advance(run);
    runs.push_back(std::move(run));
  };

  std::optional<size_t> current;
  size_t segment_start = 0;
  for_each_char(text, [&](CharAt c) {
    if (is_neutral(c.code)) {
      // Neutral characters before the first non-neutral one are assigned to the primary, so they
      // form a primary run of their own when that next character needs a fallback.
      if (!current) current = 0;
      return;
    }
    const size_t face = face_for(c.code);
    if (!current) {
      current = face;
    } else if (face != *current) {
      close_segment(*current, segment_start, c.offset);
      segment_start = c.offset;
      current = face;
    }
  });
  close_segment(current.value_or(0), segment_start, text.size());

  if (runs.empty()) return {shape_text(primary, text, size)};
  return runs;
}

}  // namespace veltrano::text
