#pragma once

#include "core/scene.hpp"

#include <array>
#include <cstddef>

namespace veltrano::text {

// Read from a face's head, hhea, OS/2 and post tables, in font units.
struct RawVMetrics {
  float units_per_em = 0, ascender = 0, descender = 0, line_gap = 0;
  float underline_position = 0, underline_thickness = 0;
  float strikeout_position = 0, strikeout_thickness = 0;
};

// Reads the metrics of a face; throws InternalError "invalid font data" when it cannot be
// parsed.
RawVMetrics read_raw_vmetrics(const core::FontData& font);

// In points at `size`, scene orientation (y down): ascent, descent, line gap, underline offset,
// underline thickness, strikeout offset, strikeout thickness. The raw metrics come from a
// process-wide cache of at most 64 font buffers, keyed by buffer identity.
std::array<float, 7> font_vmetrics(const core::FontData& font, float size);

// How many font buffers the cache holds now.
size_t raw_vmetrics_cache_size();

}  // namespace veltrano::text
