#pragma once

// Color-vision deficiency simulation and the accessibility and uniformity scores of tables.

#include <span>
#include <string_view>

#include "color/colorspace.hpp"

namespace veltrano::color {

enum class CvdKind : uint8_t { Protanopia = 0, Deuteranopia = 1, Tritanopia = 2 };

// Exact, case-sensitive; anything else throws Error `unknown CVD kind "<name>"`.
CvdKind parse_cvd_kind(std::string_view name);

// The color as seen with the deficiency (Machado, Oliveira and Fernandes 2009, severity 1).
Rgb simulate_cvd(Rgb rgb, CvdKind kind);

// Smallest CAM16-UCS distance between samples of the table as seen with the deficiency,
// relative to the same with normal vision, in [0, 1]. NaN for fewer than two entries.
double cvd_safety_ratio(std::span<const Rgb> table, CvdKind kind);

// Population standard deviation of the CAM16-UCS step sizes over their mean; 0 is perfectly
// even steps (and the answer for fewer than three entries or no change at all).
double perceptual_uniformity(std::span<const Rgb> table);

}  // namespace veltrano::color
