/*
 * Builds boxes for single characters and for horizontal runs of them. Each box holds a width, an
 * ascent, a depth, an italic correction, its draws, and records of its first and last glyphs for
 * later kerning. `styled_glyph_box` chooses the font by style and character: text body faces
 * first, then the symbol font, then the math font, which falls back to the extra math font. `hbox`
 * places boxes edge to edge, and `upright_run` does this for a string in the Rm alphabet.
 */
#include "math/boxes.hpp"

#include <algorithm>

namespace veltrano::math {

namespace {

Layout box_of_glyph(const MathFont& font, uint16_t glyph, char32_t c, float size) {
  Layout box;
  box.width = font.advance(glyph, size);
  const GlyphBounds b = font.bounds(glyph, size);
  // Ink above or below the baseline is clamped at zero, so a glyph lying wholly below the baseline
  // has zero ascent.
  box.ascent = std::max(b.y_max, 0.0f);
  box.depth = std::max(-b.y_min, 0.0f);
  box.draws.push_back(single_glyph_run(font.data(), glyph, c, box.width, size));
  box.first = box.last = GlyphRecord{false, glyph, size};
  return box;
}

// Body faces are indexed regular 0, italic 1, bold 2, bold italic 3.
const MathFont* body_face(const Engine& engine, bool bold, bool italic) {
  // The index is bold × 2 + italic, matching the face order noted above.
  const auto& face = engine.body[static_cast<size_t>(bold) * 2 + static_cast<size_t>(italic)];
  return face ? &*face : nullptr;
}

std::optional<Layout> try_plain(const MathFont* face, char32_t c, bool slanted, float size) {
  if (face == nullptr) return std::nullopt;
  return plain_glyph_box(*face, c, slanted, size);
}

std::optional<Layout> try_symbol_font(const Engine& engine, char32_t c, float size) {
  return try_plain(engine.symbol ? &*engine.symbol : nullptr, c, false, size);
}

int style_index(Alphabet style) { return static_cast<int>(style); }

}  // namespace

Layout math_glyph_box(const Engine& engine, char32_t c, float size) {
  const MathFont* font = &engine.math;
  // The extra font is tried only when the main math font lacks the character. If neither font has
  // it, glyph 0 of the main font is used.
  std::optional<uint16_t> glyph = engine.math.glyph(c);
  if (!glyph && engine.extra != nullptr) {
    if (auto g = engine.extra->glyph(c)) {
      font = engine.extra;
      glyph = g;
    }
  }
  const uint16_t id = glyph.value_or(0);
  Layout box = box_of_glyph(*font, id, c, size);
  box.italic = font->italic(id, size);
  // Only glyphs from the main math font may take MATH-table kerns later, because `scripts_beside`
  // always reads kerns from `e.math`.
  const bool eligible = font == &engine.math;
  box.first.kern_eligible = box.last.kern_eligible = eligible;
  return box;
}

std::optional<Layout> plain_glyph_box(const MathFont& face, char32_t c, bool slanted, float size) {
  const auto glyph = face.glyph(c);
  if (!glyph) return std::nullopt;
  Layout box = box_of_glyph(face, *glyph, c, size);
  // For slanted text the italic correction is how far the ink overhangs the advance, or zero if it
  // does not.
  if (slanted) box.italic = std::max(face.bounds(*glyph, size).x_max - box.width, 0.0f);
  return box;
}

Layout styled_glyph_box(const Engine& engine, char32_t c, Alphabet style, float size) {
  const MathFontSet& set = engine.set;
  // With a STIX set or no extra font, the styled code point is taken straight from the math fonts.
  if (set.stix || engine.extra == nullptr) return math_glyph_box(engine, styled_char(c, style), size);

  // These styles compare by enum order. When the styled mapping leaves a non-letter unchanged, the
  // symbol font is tried before the math font.
  if (style_index(style) >= style_index(Alphabet::Bb)) {
    const char32_t mapped = styled_char(c, style);
    if (mapped == c && !is_math_letter(c)) {
      if (auto box = try_symbol_font(engine, c, size)) return std::move(*box);
    }
    return math_glyph_box(engine, mapped, size);
  }

  // For letters, bold comes from `set.bold` unless the style is Bf or BfIt. Rm takes its italic
  // from the set, and other styles italicize ASCII letters and small Greek. Italic text also gets
  // the overhang correction.
  if (is_math_letter(c)) {
    bool bold = set.bold;
    bool italic = false;
    switch (style) {
      case Alphabet::Bf: bold = true; break;
      case Alphabet::BfIt: bold = true, italic = true; break;
      case Alphabet::Rm: italic = set.italic; break;
      default: italic = is_ascii_letter(c) || is_greek_small(c); break;
    }
    if (auto box = try_plain(body_face(engine, bold, italic), c, italic, size)) return std::move(*box);
    if (auto box = try_symbol_font(engine, c, size)) return std::move(*box);
    return math_glyph_box(engine, styled_char(c, style), size);
  }

  // Body symbols always use an upright face and get bold only from Bf, BfIt or `set.bold`.
  if (is_body_symbol(c)) {
    const bool bold = style == Alphabet::Bf || style == Alphabet::BfIt || set.bold;
    if (auto box = try_plain(body_face(engine, bold, false), c, false, size)) return std::move(*box);
    if (auto box = try_symbol_font(engine, c, size)) return std::move(*box);
    return math_glyph_box(engine, styled_char(c, style), size);
  }

  // Remaining characters go to the symbol font, then to the math font, both with the styled code
  // point.
  const char32_t mapped = styled_char(c, style);
  if (auto box = try_symbol_font(engine, mapped, size)) return std::move(*box);
  return math_glyph_box(engine, mapped, size);
}

Layout hbox(std::vector<Layout> boxes) {
  Layout out;
  // An empty list gives a zero-sized box with no draws.
  if (boxes.empty()) return out;
  out.first = boxes.front().first;
  out.last = boxes.back().last;
  // The end records and the last box's italic correction let scripts and neighbours kern against
  // the run as a whole.
  out.italic = boxes.back().italic;
  float x = 0;
  for (auto& box : boxes) {
    out.ascent = std::max(out.ascent, box.ascent);
    out.depth = std::max(out.depth, box.depth);
    // The width is read before `place` takes the box by move.
    const float w = box.width;
    place(out.draws, std::move(box), x, 0);
    x += w;
  }
  out.width = x;
  return out;
}

Layout upright_run(const Engine& engine, std::u32string_view text, float size) {
  std::vector<Layout> boxes;
  boxes.reserve(text.size());
  for (const char32_t c : text) boxes.push_back(styled_glyph_box(engine, c, Alphabet::Rm, size));
  return hbox(std::move(boxes));
}

}  // namespace veltrano::math
