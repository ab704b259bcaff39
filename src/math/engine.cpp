/*
 * Implements the Engine's size rules and its bracket lookup. Script sizes come from the main math
 * font's percent constants, with fallbacks when those are absent. Child states step the script
 * level up to at most 2, with a floor of 4 points. The constructor decodes the segment into code
 * points and parses the body and symbol faces of the font set once; a face that fails to parse
 * leaves its slot empty.
 */
#include "math/engine.hpp"

#include <algorithm>

#include "text/unicode.hpp"


namespace veltrano::math {

namespace {

constexpr float kMinChildSize = 4.0f;

float percent_or(const MathFont& font, MathConstant which, float fallback) {
  const int32_t percent = font.constant(which);
  // A percent of 0, which constant returns for a font without a MATH table, or a negative one
  // yields the fallback; a value of 70 gives 0.7.
  return percent > 0 ? static_cast<float>(percent) / 100.0f : fallback;
}

}  // namespace

Engine::Engine(const MathFont& math_font, const MathFont* extra_font, const MathFontSet& font_set,
               std::string_view segment)
    : math(math_font), extra(extra_font), set(font_set), text(text::decode_utf8(segment)) {
  for (size_t i = 0; i < body.size(); ++i) body[i] = MathFont::parse(set.body[i]);
  symbol = MathFont::parse(set.symbol);
}

float Engine::script_scale() const {
  return percent_or(math, MathConstant::ScriptPercentScaleDown, 0.7f);
}

float Engine::script_script_scale() const {
  return percent_or(math, MathConstant::ScriptScriptPercentScaleDown, 0.5f);
}

ParseState Engine::child(const ParseState& state) const {
  ParseState out = state;
  out.display = false;
  if (state.level == 0) {
    out.size = state.size * script_scale();
  } else if (state.level == 1) {
    // A level-1 size already carries script_scale, so dividing it out gives the script-script size
    // of the level-0 base: with 70 and 50 percent, 7 pt becomes 7 × 0.5 / 0.7 = 5 pt. Level 2
    // keeps its size.
    out.size = state.size * script_script_scale() / script_scale();
  }
  // The floor applies at every level, so a tiny base never yields a script below 4 points.
  out.size = std::max(out.size, kMinChildSize);
  out.level = std::min(state.level + 1, 2);
  return out;
}

float Engine::index_size(const ParseState& state) const {
  const float size =
      state.level < 2 ? state.size * script_script_scale() / script_scale() : state.size;
  return std::max(size, kMinChildSize);
}

size_t Engine::next_bracket(size_t from) {
  if (next_bracket_.empty()) {
    next_bracket_.resize(text.size() + 1, text.size());
    // Filled from the back, so each entry holds the nearest ']' at or after its index; the extra
    // final entry holds text.size() as the not-found value.
    for (size_t i = text.size(); i-- > 0;) {
      next_bracket_[i] = text[i] == U']' ? i : next_bracket_[i + 1];
    }
  }
  // A start past the text lands on that final entry instead of reading out of range.
  return next_bracket_[std::min(from, text.size())];
}

}  // namespace veltrano::math
