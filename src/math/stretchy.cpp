/*
 * Builds sized and composite math boxes: stretched delimiters, large operators, radicals,
 * stroke-drawn accents and grids. Delimiters, operators and radicals take a glyph from base_glyph
 * and ask its font for a vertical variant for the height needed. Delimiters and operators are then
 * centred on the math axis through centred_glyph; radicals are positioned by hand. Each builder
 * returns a Layout whose width, ascent and depth the caller composes further.
 */
#include "math/stretchy.hpp"

#include <algorithm>

#include "math/boxes.hpp"

namespace veltrano::math {

namespace {

// The face a stretchy glyph comes from: the main math font, else the extra one if only it
// has the character; glyph 0 of the main font when neither has it.
struct BaseGlyph {
  const MathFont* font;
  uint16_t glyph;
};

BaseGlyph base_glyph(const Engine& engine, char32_t c) {
  if (auto g = engine.math.glyph(c)) return {&engine.math, *g};
  if (engine.extra != nullptr) {
    if (auto g = engine.extra->glyph(c)) return {engine.extra, *g};
  }
  return {&engine.math, 0};
}

// Draws a glyph or one of its larger variants centred on the math axis.
Layout centred_glyph(const BaseGlyph& base, uint16_t variant, char32_t c, float size, float axis) {
  const MathFont& font = *base.font;
  const GlyphBounds b = font.bounds(variant, size);
  const float advance = font.advance(variant, size);
  // Font bounds grow upward while draw offsets grow downward, so shifting by the gap between the
  // glyph's centre and the axis centres it there. Example: y_min -0.3, y_max 0.9 and axis 0.25
  // give centre 0.3, shift 0.05, ascent 0.85 and depth 0.35.
  const float shift = (b.y_min + b.y_max) / 2 - axis;
  Layout box;
  // Only the unvaried base glyph is emitted as a glyph run carrying c; any other variant is drawn
  // as its filled outline, moved down by the same shift.
  if (variant == base.glyph) {
    Draw d = single_glyph_run(font.data(), variant, c, advance, size);
    d.origin.y = shift;
    box.draws.push_back(std::move(d));
  } else {
    box.draws.push_back(fill(font.outline(variant, size, 0, shift)));
  }
  box.width = advance;
  box.ascent = std::max(b.y_max - shift, 0.0f);
  box.depth = std::max(shift - b.y_min, 0.0f);
  return box;
}

}  // namespace

Layout stretchy_delim(const Engine& engine, char32_t delim, float size, float target, float axis) {
  const BaseGlyph base = base_glyph(engine, delim);
  const uint16_t variant = base.font->vertical_variant(base.glyph, size, target);
  return centred_glyph(base, variant, delim, size, axis);
}

Layout make_delim(const Engine& engine, Layout body, char32_t left, char32_t right, float size) {
  const float axis = engine.axis(size);
  // Delimiters are centred on the axis, so each must reach the farther of the body's top and
  // bottom from it. Example: ascent 1.0, depth 0.2 and axis 0.25 give half 0.75 and target 1.5.
  const float half = std::max({body.ascent - axis, body.depth + axis, 0.0f});
  const float target = 2 * half;
  const float gap = 0.05f * size;
  std::vector<Layout> parts;
  if (left != U'.') {
    Layout l = stretchy_delim(engine, left, size, target, axis);
    l.width += gap;
    parts.push_back(std::move(l));
  }
  const bool has_right = right != U'.';
  // The gap goes after the left delimiter and after the body, never outside the pair, and a '.'
  // side gets neither glyph nor gap.
  if (has_right) body.width += gap;
  parts.push_back(std::move(body));
  if (has_right) parts.push_back(stretchy_delim(engine, right, size, target, axis));
  return hbox(std::move(parts));
}

Layout op_glyph(const Engine& engine, char32_t c, float size, bool display) {
  const BaseGlyph base = base_glyph(engine, c);
  uint16_t variant = base.glyph;
  if (display) {
    const float min_height = engine.constant(MathConstant::DisplayOperatorMinHeight, size);
    // Display operators grow to the font's DisplayOperatorMinHeight, or to 1.4 times the size when
    // that constant is zero or negative; text-style operators keep the base glyph.
    const float target = min_height > 0 ? min_height : 1.4f * size;
    variant = base.font->vertical_variant(base.glyph, size, target);
  }
  Layout box = centred_glyph(base, variant, c, size, engine.axis(size));
  box.italic = base.font->italic(variant, size);
  // Marked eligible only when the plain glyph from the main math font was used; the record stores
  // base.glyph even when a variant was drawn.
  const bool eligible = variant == base.glyph && base.font == &engine.math;
  box.first = box.last = GlyphRecord{eligible, base.glyph, size};
  return box;
}

Layout make_radical(const Engine& engine, Layout radicand, std::optional<Layout> index,
                    float size) {
  using enum MathConstant;
  const bool has_math = engine.math.has_math();
  const float t = engine.constant_or(RadicalRuleThickness, size, 0.04f);
  const float g = engine.constant_or(RadicalVerticalGap, size, 0.05f);
  const float extra_ascender = has_math ? engine.constant(RadicalExtraAscender, size) : t;
  const float height = radicand.ascent + radicand.depth + g + t;
  const BaseGlyph base = base_glyph(engine, 0x221A);
  const uint16_t variant = base.font->vertical_variant(base.glyph, size, height);
  const float rule_top = radicand.ascent + g + t;

  float offset = 0, kern_after = 0;
  if (index) {
    const float kern_before = engine.constant_or(RadicalKernBeforeDegree, size, 0.05f);
    kern_after = engine.constant_or(RadicalKernAfterDegree, size, -0.1f);
    // Room reserved left of the sign for the degree, shrunk by a negative kern_after. Example:
    // width 0.3, kern_before 0.05 and kern_after -0.1 give offset 0.25.
    offset = std::max(index->width + kern_before + kern_after, 0.0f);
  }
  const GlyphBounds b = base.font->bounds(variant, size);
  const float advance = base.font->advance(variant, size);

  Layout out;
  // Moving the outline down by y_max minus rule_top lands the sign's top at the rule's top, which
  // is -rule_top in draw coordinates.
  out.draws.push_back(fill(base.font->outline(variant, size, offset, b.y_max - rule_top)));
  const double rule_x = offset + advance;
  // The rule starts where the sign's advance ends, spans the radicand's width, and has thickness t
  // between the gap and rule_top.
  out.draws.push_back(fill(rect_path(rule_x, -(radicand.ascent + g), rule_x + radicand.width,
                                     -rule_top)));
  out.width = offset + advance + radicand.width;
  out.ascent = rule_top + extra_ascender;
  out.depth = std::max(radicand.depth, (b.y_max - b.y_min) - rule_top);
  place(out.draws, std::move(radicand), rule_x, 0);
  if (index) {
    const float raise_percent = has_math
        ? static_cast<float>(engine.math.constant(RadicalDegreeBottomRaisePercent)) / 100.0f
        : 0.6f;
    // Right-aligns the degree at offset, less any positive kern_after, and never lets it start
    // left of 0. Continuing the example: 0.25 - 0 - 0.3 is -0.05, clamped to 0.
    const float x = std::max(offset - std::max(kern_after, 0.0f) - index->width, 0.0f);
    const float raise = raise_percent * rule_top + index->depth;
    out.ascent = std::max(out.ascent, raise + index->ascent);
    place(out.draws, std::move(*index), x, -raise);
  }
  return out;
}

Layout make_accent(std::string_view name, Layout body, float size) {
  const double s = size;
  const double sw = std::max(0.055 * s, 0.7);
  // Accent marks occupy a band 0.16*size tall, starting 0.05*size above the body; y grows
  // downward, so yt lies above yb.
  const double yb = -(body.ascent + 0.05 * s);
  const double yt = yb - 0.16 * s;
  const double ym = (yb + yt) / 2;
  const bool wide = name == "bar" || name == "overline" || name == "vec" || name == "widehat" ||
                    name == "widetilde";
  const double bw = body.width;
  // Example at size 10 with body width 2: a wide accent is max(2, 4) = 4; any other is clamped
  // between 3 and 6.6, giving 3.
  const double w = wide ? std::max(bw, 0.4 * s) : std::min(std::max(0.9 * bw, 0.3 * s), 0.66 * s);
  const double cx = bw / 2, x0 = cx - w / 2, x1 = cx + w / 2;

  Layout out;
  out.width = body.width;
  // The ascent grows by the band's full 0.21*size whatever the name, including a name that matches
  // none of the branches below and draws nothing.
  out.ascent = body.ascent + static_cast<float>(0.05 * s + 0.16 * s);
  out.depth = body.depth;
  place(out.draws, std::move(body), 0, 0);
  auto& d = out.draws;
  auto square = [&](double x, double y) {
    const double h = 1.1 * sw;
    d.push_back(fill(rect_path(x - h, y - h, x + h, y + h)));
  };
  if (name == "bar" || name == "overline") {
    d.push_back(stroke_poly({{x0, yb}, {x1, yb}}, sw));
  } else if (name == "hat" || name == "widehat") {
    d.push_back(stroke_poly({{x0, yb}, {cx, yt}, {x1, yb}}, sw));
  } else if (name == "check") {
    d.push_back(stroke_poly({{x0, yt}, {cx, yb}, {x1, yt}}, sw));
  } else if (name == "tilde" || name == "widetilde") {
    d.push_back(stroke_poly({{x0, ym}, {x0 + w / 4, yt}, {cx, ym}, {x1 - w / 4, yb}, {x1, ym}}, sw));
  } else if (name == "breve") {
    d.push_back(stroke_poly({{x0, yt}, {x0 + 0.22 * w, yb}, {x1 - 0.22 * w, yb}, {x1, yt}}, sw));
  } else if (name == "acute") {
    d.push_back(stroke_poly({{cx - 0.28 * w, yb}, {cx + 0.28 * w, yt}}, sw));
  } else if (name == "grave") {
    d.push_back(stroke_poly({{cx - 0.28 * w, yt}, {cx + 0.28 * w, yb}}, sw));
  } else if (name == "vec") {
    const double h = std::min(0.34 * w, 0.22 * s);
    const double v = 0.55 * 0.16 * s;
    d.push_back(stroke_poly({{x0, ym}, {x1, ym}}, sw));
    d.push_back(stroke_poly({{x1 - h, ym - v}, {x1, ym}, {x1 - h, ym + v}}, sw));
  } else if (name == "dot") {
    square(cx, ym);
  } else if (name == "ddot") {
    square(cx - 0.26 * w, ym);
    square(cx + 0.26 * w, ym);
  }
  return out;
}

Layout make_grid(const Engine& engine, std::vector<std::vector<Layout>> rows, float size,
                 bool left_align) {
  Layout out;
  if (rows.empty()) return out;
  size_t columns = 0;
  // Rows may differ in length; shorter rows leave their trailing columns empty.
  for (const auto& row : rows) columns = std::max(columns, row.size());
  std::vector<float> col_width(columns, 0.0f);
  std::vector<float> row_ascent(rows.size(), 0.0f), row_depth(rows.size(), 0.0f);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      col_width[c] = std::max(col_width[c], rows[r][c].width);
      row_ascent[r] = std::max(row_ascent[r], rows[r][c].ascent);
      row_depth[r] = std::max(row_depth[r], rows[r][c].depth);
    }
  }
  const float colgap = 0.6f * size, rowgap = 0.35f * size, pad = 0.16f * size;
  const float axis = engine.axis(size);
  float height = static_cast<float>(rows.size() - 1) * rowgap;
  for (size_t r = 0; r < rows.size(); ++r) height += row_ascent[r] + row_depth[r];
  const float half = height / 2;

  // The first row's top sits half the height above the axis, so the whole grid is centred on it.
  float top = -(axis + half);
  for (size_t r = 0; r < rows.size(); ++r) {
    const float baseline = top + row_ascent[r];
    float x = pad;
    for (size_t c = 0; c < rows[r].size(); ++c) {
      Layout& cell = rows[r][c];
      const float cx = left_align ? x : x + (col_width[c] - cell.width) / 2;
      place(out.draws, std::move(cell), cx, baseline);
      x += col_width[c] + colgap;
    }
    top = baseline + row_depth[r] + rowgap;
  }
  float width = 2 * pad + static_cast<float>(columns - 1) * colgap;
  for (const float w : col_width) width += w;
  out.width = width;
  out.ascent = axis + half;
  // Ascent and depth are measured from the baseline, so a short grid whose bottom stays above the
  // baseline gets depth 0.
  out.depth = std::max(half - axis, 0.0f);
  return out;
}

}  // namespace veltrano::math
