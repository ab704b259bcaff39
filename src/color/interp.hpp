#pragma once

// Turning tables into draw-ready lookup tables and building tables from color stops.

#include <array>
#include <span>
#include <string_view>

#include "color/registry.hpp"

namespace veltrano::color {

inline constexpr size_t kLutBytes = 4 * kTableSize;
using RgbaLut = std::array<uint8_t, kLutBytes>;

// Entry i is (r_i, g_i, b_i, a) with a = round(clamp(alpha, 0, 1) · 255) (NaN: 0). Throws Error
// unless the table has exactly 256 entries.
RgbaLut rgba_lut(std::span<const Rgb> table, double alpha);

enum class InterpolationSpace : uint8_t { Oklab = 0, Lab = 1, Linear = 2, Srgb = 3 };

// "lab", "linear", "srgb"; anything else is Oklab.
InterpolationSpace parse_space(std::string_view name);

struct ColorStop {
  double position = 0;
  Rgb color{};
};

// 256 entries sampled at i/255 from the stops, interpolated in `space`. Stops are sorted by
// position (stable, IEEE total order) first. Throws InternalError when there are no stops.
ColormapTable table_from_stops(std::span<const ColorStop> stops, InterpolationSpace space);

}  // namespace veltrano::color
