/*
 * Declares the builders that turn already laid-out math boxes into delimited, radical, accented,
 * operator and grid boxes, sizing glyphs from the engine's fonts; each returns a new Layout and
 * takes its child boxes by value.
 */
#pragma once

#include <optional>
#include <string_view>
#include <vector>
#include "math/engine.hpp"

namespace veltrano::math {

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
