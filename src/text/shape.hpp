#pragma once

#include "core/scene.hpp"

#include <span>
#include <string_view>
#include <vector>

namespace veltrano::text {

// Shapes all of `text` with one face (direction, script and language guessed, default
// features). Positions are in points relative to the text origin. Throws InternalError
// "invalid font data" when the face cannot be parsed.
core::GlyphRun shape_text(const core::FontData& font, std::string_view text, float size);

// Splits `text` into runs by which face can draw each character (the primary when it can, else
// the first fallback that can, else the primary) and shapes each run; the runs are laid end to
// end. Neutral characters stay in the run they are in.
std::vector<core::GlyphRun> shape_with_fallback(const core::FontData& primary,
                                                std::span<const core::FontData> fallbacks,
                                                std::string_view text, float size);

// The sum of the advances of a run, in glyph order, from negative zero.
float total_advance(const core::GlyphRun& run);

}  // namespace veltrano::text
