#pragma once

#include "core/scene.hpp"
#include "fonts/harfbuzz.hpp"

#include <cstdint>

namespace veltrano::fonts {

// The unhinted outline of one glyph in the font's scale (font units for fonts from
// open_font), y up as in the font. Empty for glyphs without contours and unknown ids.
core::Path glyph_outline(hb_font_t* font, uint16_t glyph_id);

}  // namespace veltrano::fonts
