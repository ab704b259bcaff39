#pragma once

#include "fonts/face_info.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace veltrano::fonts {

struct StyleRequest {
  uint16_t weight = 400;
  float stretch = 100.0f;
  FontSlant slant = FontSlant::Normal;
};

// The position in `faces` (all of one family) of the best match under the CSS font-matching
// rules: stretch first, then style (italic → oblique → normal, and the reverse orders), then
// the nearest weight. Ties go to the earliest face. nullopt when `faces` is empty.
std::optional<size_t> best_css_match(std::span<const FaceInfo* const> faces, StyleRequest request);

}  // namespace veltrano::fonts
