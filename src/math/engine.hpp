#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "math/font.hpp"
#include "math/font_set.hpp"
#include "math/layout.hpp"
#include "math/tables.hpp"

namespace veltrano::math {

// One atom of a horizontal list.
struct Item {
  Layout layout;
  bool is_space = false;  // explicit spacing takes no part in atom spacing
  uint8_t limits = 2;     // 0 beside, 1 above and below, 2 by style
  AtomClass cls = AtomClass::Ord;
  size_t next = 0;        // text position just after the item's source
};

// What recursion carries down: size in points, script level 0..2, alphabet, display flag.
struct ParseState {
  Alphabet style = Alphabet::Default;
  int level = 0;
  float size = 0;
  bool display = false;
};

// Typesetting state of one math segment: its fonts, its text as code points and the
// commands met that it does not know.
class Engine {
 public:
  Engine(const MathFont& math, const MathFont* extra, const MathFontSet& set,
         std::string_view segment);

  const MathFont& math;
  const MathFont* extra;  // STIX Two Math under "sans"
  const MathFontSet& set;
  std::array<std::optional<MathFont>, 4> body;  // regular, italic, bold, bold italic
  std::optional<MathFont> symbol;
  std::u32string text;
  std::vector<std::string> unknown;
  int nesting = 0;  // guards the recursion of deeply nested input

  float constant(MathConstant which, float size) const { return math.scaled(which, size); }
  // A MATH constant, or `fallback` × size when the main math font has no MATH table.
  float constant_or(MathConstant which, float size, float fallback) const {
    return math.has_math() ? math.scaled(which, size) : fallback * size;
  }
  float axis(float size) const { return constant_or(MathConstant::AxisHeight, size, 0.25f); }
  float script_scale() const;
  float script_script_scale() const;
  // Size and level of scripts and fraction parts below the given state.
  ParseState child(const ParseState& state) const;
  // Size of a radical index at the given level.
  float index_size(const ParseState& state) const;
  // Position of the first ']' at or after `from`, or the text size; one table per engine
  // keeps repeated searches linear.
  size_t next_bracket(size_t from);

 private:
  std::vector<size_t> next_bracket_;
};

}  // namespace veltrano::math
