/*
 * Builds lookup tables. rgba_lut appends one alpha byte to each of 256 RGB entries.
 * table_from_stops sorts color stops by position and converts them into the chosen space. It then
 * interpolates piecewise-linearly at 256 evenly spaced positions and converts each result back to
 * sRGB bytes.
 */
#include "color/interp.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/error.hpp"

namespace veltrano::color {

namespace {

// The IEEE 754 total order as a signed integer key: −NaN < −∞ < … < −0 < +0 < … < +∞ < +NaN.
int64_t total_order_key(double v) {
  const auto bits = std::bit_cast<int64_t>(v);
  // For negative doubles the 63 magnitude bits are flipped, so larger magnitudes sort lower;
  // positive doubles keep their bits. Example: −0 becomes INT64_MIN ^ INT64_MAX = −1, just below
  // +0 = 0.
  return bits ^ static_cast<int64_t>(static_cast<uint64_t>(bits >> 63) >> 1);
}

Triple to_space(Rgb rgb, InterpolationSpace space) {
  switch (space) {
    case InterpolationSpace::Oklab: return srgb_to_oklab(rgb);
    case InterpolationSpace::Lab: return srgb_to_lab(rgb);
    case InterpolationSpace::Linear: return srgb_to_linear(rgb);
    // Plain sRGB interpolates raw byte fractions; from_space undoes this with to_byte.
    case InterpolationSpace::Srgb: return {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0};
  }
  // Reached only for values outside the four enumerators, and yields black.
  return {};
}

Rgb from_space(const Triple& c, InterpolationSpace space) {
  switch (space) {
    case InterpolationSpace::Oklab: return oklab_to_srgb(c);
    case InterpolationSpace::Lab: return lab_to_srgb(c);
    case InterpolationSpace::Linear: return linear_to_srgb(c);
    case InterpolationSpace::Srgb: return {to_byte(c[0]), to_byte(c[1]), to_byte(c[2])};
  }
  return {};
}

}  // namespace

RgbaLut rgba_lut(std::span<const Rgb> table, double alpha) {
  if (table.size() != kTableSize) throw Error("colormap_rgba_lut needs exactly 256 entries");
  const uint8_t a = to_byte(alpha);
  RgbaLut lut{};
  for (size_t i = 0; i < kTableSize; ++i) {
    lut[4 * i] = table[i][0];
    lut[4 * i + 1] = table[i][1];
    lut[4 * i + 2] = table[i][2];
    lut[4 * i + 3] = a;
  }
  return lut;
}

InterpolationSpace parse_space(std::string_view name) {
  if (name == "lab") return InterpolationSpace::Lab;
  if (name == "linear") return InterpolationSpace::Linear;
  if (name == "srgb") return InterpolationSpace::Srgb;
  return InterpolationSpace::Oklab;
}

ColormapTable table_from_stops(std::span<const ColorStop> stops, InterpolationSpace space) {
  if (stops.empty()) throw InternalError("table_from_stops needs at least one stop");
  std::vector<ColorStop> sorted(stops.begin(), stops.end());
  // The stable sort keeps stops with equal positions in their input order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const ColorStop& a, const ColorStop& b) {
    return total_order_key(a.position) < total_order_key(b.position);
  });
  std::vector<double> positions(sorted.size());
  std::vector<Triple> colors(sorted.size());
  for (size_t k = 0; k < sorted.size(); ++k) {
    positions[k] = sorted[k].position;
    colors[k] = to_space(sorted[k].color, space);
  }

  ColormapTable table{};
  for (size_t i = 0; i < kTableSize; ++i) {
    const double t = static_cast<double>(i) / 255.0;
    // The last stop's color is the default, used when t is at or past the last position.
    Triple c = colors.back();
    if (t <= positions.front()) {
      c = colors.front();
    } else if (!(t >= positions.back())) {
      for (size_t k = 0; k + 1 < positions.size(); ++k) {
        // Uses the first segment whose right end reaches t. Example: with stops at 0 and 1, i = 51
        // gives t = 0.2 and w = 0.2.
        if (positions[k + 1] >= t) {
          const double span = positions[k + 1] - positions[k];
          const double w = positions[k + 1] > positions[k] ? (t - positions[k]) / span : 0.0;
          for (size_t j = 0; j < 3; ++j) c[j] = colors[k][j] + (colors[k + 1][j] - colors[k][j]) * w;
          break;
        }
      }
    }
    // Converting back clips and rounds each channel to a byte.
    table[i] = from_space(c, space);
  }
  return table;
}

}  // namespace veltrano::color
