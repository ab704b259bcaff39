#pragma once

#include <optional>
#include <string_view>
#include <vector>
#include "math/engine.hpp"

namespace veltrano::math {

// Boxes of single characters and runs of them.
Layout math_glyph_box(const Engine& engine, char32_t c, float size);
std::optional<Layout> plain_glyph_box(const MathFont& face, char32_t c, bool slanted, float size);
Layout styled_glyph_box(const Engine& engine, char32_t c, Alphabet style, float size);
Layout upright_run(const Engine& engine, std::u32string_view text, float size);

// Concatenates boxes edge to edge.
Layout hbox(std::vector<Layout> boxes);

}  // namespace veltrano::math
