/*
 * Gathers one math call's fonts: the caller's math font, the body faces reordered to regular,
 * italic, bold and bold italic, the fallback chain and the symbol font. STIX Two Math is added
 * only while the switch reads "sans".
 */
#include "fonts/math_fonts.hpp"

#include "fonts/builtin.hpp"
#include "fonts/resolution.hpp"

namespace veltrano::fonts {

MathFontSet math_fonts(const core::FontData& math_font,
                       std::span<const core::FontData, 4> body_faces, std::string_view selector) {
  // Read once, so extra_math and stix always agree.
  const bool stix = math_fontset() == MathFontset::Stix;
  MathFontSet set;
  set.body = {body_faces[0], body_faces[2], body_faces[1], body_faces[3]};
  set.fallbacks = fallback_faces();
  set.symbol = math_symbol_font();
  if (!stix) set.extra_math = stix_math_font();
  set.math = math_font;
  set.bold = selector.find("bold") != std::string_view::npos;
  set.italic = selector.find("italic") != std::string_view::npos ||
               selector.find("oblique") != std::string_view::npos;
  set.stix = stix;
  return set;
}

}  // namespace veltrano::fonts
