/*
 * Wraps a HarfBuzz font from the process cache as a MathFont, turning every font-unit metric into
 * points through size divided by units per em. OpenType MATH data is read only when the face has a
 * MATH table; otherwise italic, kerning and constants are 0 and variant lookup returns the glyph
 * unchanged. parse is the only way to build a MathFont, since the default constructor is private.
 * parse rejects bytes without a font and faces with zero units per em. kHbConstants maps each
 * MathConstant, by position, onto HarfBuzz's constant id.
 */
#include "math/font.hpp"

#include <hb-ot.h>
#include <hb.h>

#include "fonts/font_cache.hpp"
#include "fonts/outline.hpp"

#include <array>

namespace veltrano::math {

namespace {

// Entry i must be the HarfBuzz id for MathConstant value i, because constant indexes this array
// with the enum value; the length follows MathConstant::Count.
constexpr std::array<hb_ot_math_constant_t, static_cast<size_t>(MathConstant::Count)> kHbConstants = {
    HB_OT_MATH_CONSTANT_SCRIPT_PERCENT_SCALE_DOWN,
    HB_OT_MATH_CONSTANT_SCRIPT_SCRIPT_PERCENT_SCALE_DOWN,
    HB_OT_MATH_CONSTANT_DISPLAY_OPERATOR_MIN_HEIGHT,
    HB_OT_MATH_CONSTANT_AXIS_HEIGHT,
    HB_OT_MATH_CONSTANT_SUBSCRIPT_SHIFT_DOWN,
    HB_OT_MATH_CONSTANT_SUBSCRIPT_TOP_MAX,
    HB_OT_MATH_CONSTANT_SUBSCRIPT_BASELINE_DROP_MIN,
    HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP,
    HB_OT_MATH_CONSTANT_SUPERSCRIPT_BASELINE_DROP_MAX,
    HB_OT_MATH_CONSTANT_SUPERSCRIPT_BOTTOM_MIN,
    HB_OT_MATH_CONSTANT_SUB_SUPERSCRIPT_GAP_MIN,
    HB_OT_MATH_CONSTANT_SUPERSCRIPT_BOTTOM_MAX_WITH_SUBSCRIPT,
    HB_OT_MATH_CONSTANT_SPACE_AFTER_SCRIPT,
    HB_OT_MATH_CONSTANT_UPPER_LIMIT_GAP_MIN,
    HB_OT_MATH_CONSTANT_UPPER_LIMIT_BASELINE_RISE_MIN,
    HB_OT_MATH_CONSTANT_LOWER_LIMIT_GAP_MIN,
    HB_OT_MATH_CONSTANT_LOWER_LIMIT_BASELINE_DROP_MIN,
    HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_SHIFT_UP,
    HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_SHIFT_DOWN,
    HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_GAP_MIN,
    HB_OT_MATH_CONSTANT_FRACTION_RULE_THICKNESS,
    HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_GAP_MIN,
    HB_OT_MATH_CONSTANT_RADICAL_VERTICAL_GAP,
    HB_OT_MATH_CONSTANT_RADICAL_RULE_THICKNESS,
    HB_OT_MATH_CONSTANT_RADICAL_EXTRA_ASCENDER,
    HB_OT_MATH_CONSTANT_RADICAL_KERN_BEFORE_DEGREE,
    HB_OT_MATH_CONSTANT_RADICAL_KERN_AFTER_DEGREE,
    HB_OT_MATH_CONSTANT_RADICAL_DEGREE_BOTTOM_RAISE_PERCENT,
};

}  // namespace

std::optional<MathFont> MathFont::parse(const core::FontData& data) {
  fonts::HbFont hb = fonts::cached_font(data);
  if (!hb) return std::nullopt;
  hb_face_t* face = hb_font_get_face(hb.get());
  MathFont font;
  font.data_ = data;
  font.upem_ = hb_face_get_upem(face);
  // Refused because scale divides by units per em.
  if (font.upem_ == 0) return std::nullopt;
  // This flag gates italic, math_kern, vertical_variant and constant.
  font.has_math_ = hb_ot_math_has_data(face);
  font.font_ = std::move(hb);
  return font;
}

std::optional<uint16_t> MathFont::glyph(char32_t c) const {
  hb_codepoint_t g = 0;
  // Glyph 0 is .notdef and counts as missing; ids above 0xFFFF do not fit the uint16_t glyph ids
  // used throughout.
  if (!hb_font_get_nominal_glyph(font_.get(), c, &g) || g == 0 || g > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(g);
}

float MathFont::advance(uint16_t glyph, float size) const {
  return static_cast<float>(hb_font_get_glyph_h_advance(font_.get(), glyph)) * scale(size);
}

GlyphBounds MathFont::bounds(uint16_t glyph, float size) const {
  hb_glyph_extents_t e{};
  // A glyph without extents yields an all-zero box.
  if (!hb_font_get_glyph_extents(font_.get(), glyph, &e)) return {};
  const float s = scale(size);
  const float x0 = static_cast<float>(e.x_bearing);
  const float x1 = static_cast<float>(e.x_bearing + e.width);
  const float y1 = static_cast<float>(e.y_bearing);
  // HarfBuzz extents are y up, with y_bearing at the top and a height that is normally negative,
  // so bearing plus height is the bottom; the min/max below order the corners whatever the signs.
  const float y0 = static_cast<float>(e.y_bearing + e.height);
  return {std::min(x0, x1) * s, std::min(y0, y1) * s, std::max(x0, x1) * s,
          std::max(y0, y1) * s};
}

float MathFont::italic(uint16_t glyph, float size) const {
  if (!has_math_) return 0;
  return static_cast<float>(hb_ot_math_get_glyph_italics_correction(font_.get(), glyph)) *
         scale(size);
}

float MathFont::math_kern(uint16_t glyph, KernCorner corner, float height, float size) const {
  // The negated comparison also rejects a NaN size.
  if (!has_math_ || !(size > 0)) return 0;
  // The height goes back into font units. The range check then drops NaN or huge results before
  // the cast to hb_position_t, since an out-of-range float-to-integer conversion is undefined.
  const float units = height / scale(size);
  if (!(units > -1e9f && units < 1e9f)) return 0;
  // KernCorner values follow hb_ot_math_kern_t's order (top right, top left, bottom right, bottom
  // left), so a plain cast maps them.
  const auto kern = static_cast<hb_ot_math_kern_t>(static_cast<int>(corner));
  return static_cast<float>(hb_ot_math_get_glyph_kerning(font_.get(), glyph, kern,
                                                         static_cast<hb_position_t>(units))) *
         scale(size);
}

uint16_t MathFont::vertical_variant(uint16_t glyph, float size, float target) const {
  if (!has_math_) return glyph;
  // Variants are fetched 16 per call. count is in and out: the page capacity on entry and the
  // number written on return. total is the full number of variants.
  std::array<hb_ot_math_glyph_variant_t, 16> page{};
  unsigned int offset = 0;
  uint16_t last = glyph;
  const float s = scale(size);
  for (;;) {
    unsigned int count = static_cast<unsigned int>(page.size());
    const unsigned int total = hb_ot_math_get_glyph_variants(font_.get(), glyph, HB_DIRECTION_BTT,
                                                             offset, &count, page.data());
    for (unsigned int i = 0; i < count; ++i) {
      const auto id = static_cast<uint16_t>(page[i].glyph);
      // The first variant that reaches the target wins; a BTT advance is the variant's height. At
      // size 10 with 1000 units per em, a 2100-unit variant gives 21 pt, which meets a 20 pt
      // target.
      if (static_cast<float>(page[i].advance) * s >= target) return id;
      last = id;
    }
    offset += count;
    // A count of 0 stops the loop even if total claims more. A glyph without variants returns
    // itself.
    if (count == 0 || offset >= total) break;
  }
  return last;
}

core::Path MathFont::outline(uint16_t glyph, float size, double dx, double dy) const {
  core::Path path = fonts::glyph_outline(font_.get(), glyph);
  const double s = scale(size);
  for (auto& seg : path) {
    for (int i = 0; i < core::point_count(seg.kind); ++i) {
      auto& p = seg.pts[static_cast<size_t>(i)];
      // Font outlines are y up and boxes are y down, hence the negated y before the move.
      p = {p.x * s + dx, -p.y * s + dy};
    }
  }
  return path;
}

int32_t MathFont::constant(MathConstant which) const {
  // Returning 0 here is what makes percent_or and constant_or in the engine fall back.
  if (!has_math_) return 0;
  return hb_ot_math_get_constant(font_.get(), kHbConstants[static_cast<size_t>(which)]);
}

}  // namespace veltrano::math
