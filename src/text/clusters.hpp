#pragma once

// The glyph clusters of a shaped run: which glyphs draw which part of the run's text.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/scene.hpp"

namespace veltrano::text {

// Consecutive glyphs of a run (in run order) that share one cluster value, and the byte range
// of the run's text they draw: from their cluster value to the next larger cluster value of the
// run, or to the end of the text, whichever direction the glyphs run in.
struct GlyphCluster {
  size_t first = 0, count = 0;
  uint32_t text_start = 0, text_end = 0;
};

// The clusters in run order, which is visual order for right-to-left runs too.
std::vector<GlyphCluster> glyph_clusters(const core::GlyphRun& run);

// Whether glyph i of the run draws exactly character i of its text: no ligatures, no marks
// merged into their base's cluster, no right-to-left reordering.
bool one_glyph_per_character(const core::GlyphRun& run);

}  // namespace veltrano::text
