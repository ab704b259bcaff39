#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace veltrano::math {

// Atom classes, numbered as the rows and columns of the inter-atom spacing table.
enum class AtomClass : uint8_t { Ord = 0, Op, Bin, Rel, Open, Close, Punct, Inner };

// Alphabet styles chosen by the \math... commands; 0 is the default (italic Latin letters).
enum class Alphabet : uint8_t {
  Default = 0, Rm, Bf, It, BfIt, Bb, Cal, Frak, Sf, SfBf, Tt
};

struct Symbol {
  char32_t code;
  AtomClass cls;
};

// Single-glyph commands (\alpha, \leq, ...).
std::optional<Symbol> symbol(std::string_view name);
// Large operators (\sum, \int, ...): their code point.
std::optional<char32_t> large_operator(std::string_view name);
// Operator names set upright (\sin, \lim, ...).
bool is_function_name(std::string_view name);
std::optional<Alphabet> alphabet_command(std::string_view name);
bool is_accent(std::string_view name);
// Delimiter names of \left, \right and the grid environments; "." means none.
std::optional<char32_t> delimiter(std::string_view name);

// Inter-atom space in eighteenths of the size (0, 3, 4 or 5) at the given script level.
int spacing_eighteenths(AtomClass prev, AtomClass cur, int level);

// Maps a letter or digit into the Mathematical Alphanumeric Symbols block.
char32_t styled_char(char32_t c, Alphabet style);

// Character groups of the font choice.
bool is_math_letter(char32_t c);
bool is_body_symbol(char32_t c);
bool is_ascii_letter(char32_t c);
bool is_greek_small(char32_t c);

// Integral signs keep their scripts beside them unless \limits says otherwise.
constexpr bool is_integral(char32_t c) { return c >= 0x222B && c <= 0x2230; }

}  // namespace veltrano::math
