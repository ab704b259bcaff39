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

// Tokenizer. Every scan stays inside the segment text.
struct CommandToken {
  std::string name;
  size_t next;
};
CommandToken read_command(const Engine& engine, size_t backslash);

struct ArgRange {
  size_t start, end, next;
};
ArgRange read_arg(const Engine& engine, size_t start, size_t end);

struct DelimToken {
  char32_t delim;  // '.' for none
  size_t next;
  std::optional<std::string> unknown;  // a command name that is no delimiter
};
DelimToken read_delim(const Engine& engine, size_t start, size_t end);

struct RightMatch {
  size_t body_start, body_end;
  DelimToken right;
};
RightMatch read_until_right(const Engine& engine, size_t start, size_t end);

// Position of the brace closing the group opened just before `start`, or the text end.
size_t matching_brace(const Engine& engine, size_t start);

// Color of \textcolor and \colorbox: 3, 4, 6 or 8 hexadecimal digits after an optional '#'.
std::optional<core::Color> parse_hex_color(std::u32string_view text);

// Parser.
std::vector<Item> parse_items(Engine& engine, size_t start, size_t end, const ParseState& state);
struct CommandResult {
  std::optional<Item> item;
  size_t next;
};
CommandResult parse_command(Engine& engine, size_t backslash, size_t end, const ParseState& state);
// Parses [start, end) and assembles it into one box.
Layout parse_box(Engine& engine, size_t start, size_t end, const ParseState& state);

// Boxes of characters and runs.
Layout math_glyph_box(const Engine& engine, char32_t c, float size);
std::optional<Layout> plain_glyph_box(const MathFont& face, char32_t c, bool slanted, float size);
Layout styled_glyph_box(const Engine& engine, char32_t c, Alphabet style, float size);
Layout upright_run(const Engine& engine, std::u32string_view text, float size);
Layout text_run(const Engine& engine, std::u32string_view text, float size);
Layout shaped_text_layout(const MathFontSet& set, std::string_view text, float size);

// Horizontal assembly with inter-atom spacing.
Layout assemble(std::vector<Item> items, int level, float size);
// Concatenates boxes edge to edge.
Layout hbox(std::vector<Layout> boxes);

// Scripts and limits on a nucleus; the scripts are laid out at the child size already.
Item attach_scripts(const Engine& engine, Item nucleus, std::optional<Layout> sup,
                    std::optional<Layout> sub, float size, bool display);
Layout fraction(const Engine& engine, Layout num, Layout den, float size, bool rule);

// Stretchy and composite constructions.
Layout stretchy_delim(const Engine& engine, char32_t delim, float size, float target, float axis);
Layout make_delim(const Engine& engine, Layout body, char32_t left, char32_t right, float size);
Layout make_radical(const Engine& engine, Layout radicand, std::optional<Layout> index,
                    float size);
Layout op_glyph(const Engine& engine, char32_t c, float size, bool display);
Layout make_accent(std::string_view name, Layout body, float size);
Layout make_grid(const Engine& engine, std::vector<std::vector<Layout>> rows, float size,
                 bool left_align);

}  // namespace veltrano::math
