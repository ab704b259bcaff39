#pragma once

// The part of a run's text each glyph stands for, which the ToUnicode map gives to extractors.

#include <cstdint>
#include <vector>

#include "core/scene.hpp"

namespace veltrano::pdf {

// A byte range of the run's text; empty for a glyph whose text another glyph carries.
struct TextRange {
  uint32_t start = 0, end = 0;
};

// One range per glyph, in run order. A cluster (text/clusters.hpp) drawn as one nominal glyph
// per character (a base and its marks) gives each glyph its own character, so extractors that
// reorder right-to-left text keep every mark with its base; any other cluster gives its whole
// text to its last glyph in run order.
std::vector<TextRange> glyph_text_ranges(const core::GlyphRun& run);

}  // namespace veltrano::pdf
