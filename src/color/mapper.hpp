#pragma once

// Mapping data values through a norm onto the entries of an RGBA lookup table.

#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/scale.hpp"
#include "core/scene.hpp"

namespace veltrano::color {

class ColorMapper {
 public:
  // `lut` is borrowed; `norm` names a scale ("linear", "log", "symlog[:t]", "logit").
  ColorMapper(std::span<const uint8_t> lut, std::string_view norm, double vmin, double vmax);

  // The clamped position of v between vmin and vmax under the norm, or NaN when v does not
  // transform to a finite value.
  double position(double v) const {
    const double u = scale_.forward(v);
    if (!std::isfinite(u)) return NAN;
    // A NaN from an undefined lower bound clamps to 0, like the lower end.
    const double t = (u - lo_) / span_;
    return t > 0.0 ? (t < 1.0 ? t : 1.0) : 0.0;
  }

  // The LUT entry a position in [0, 1] selects: round(t · 255) in single precision, half away
  // from zero. Throws InternalError when the LUT is too short to hold it.
  size_t entry_at(double t) const {
    const size_t i = index_at(t);
    if (lut_.size() < 4 * (i + 1)) throw_short_lut(i);
    return i;
  }

  // The LUT entry of v, or kTransparent when v does not transform to a finite value. Throws
  // InternalError when the LUT is too short for the entry v selects.
  static constexpr int kTransparent = -1;
  int entry(double v) const;

  // The color of v: the four bytes of its entry, transparent black for kTransparent.
  core::Color map(double v) const;

  // entry(values[i]) into out[i] for every i, several values at a time for the linear and log
  // norms. Throws InternalError for the first value whose entry the LUT is too short to hold.
  void entries(std::span<const double> values, int16_t* out) const;

 private:
  // entry_at without the LUT check.
  static size_t index_at(double t) {
    const float scaled = static_cast<float>(t) * 255.0f;
    // For 0 ≤ scaled < 256 the fraction scaled − i is exact, so this is roundf without the call.
    auto i = static_cast<size_t>(scaled);
    i += scaled - static_cast<float>(i) >= 0.5f;
    return i > 255 ? 255 : i;
  }

  // entry without the LUT check.
  int unchecked_entry(double v) const {
    const double t = position(v);
    return std::isnan(t) ? kTransparent : static_cast<int>(index_at(t));
  }

  [[noreturn]] void throw_short_lut(size_t entry) const;

  std::span<const uint8_t> lut_;
  core::ScaleFn scale_;
  double lo_ = 0, span_ = 1;
};

// The LUT entry of every value, in order (ColorMapper::entry); the caller owns the LUT.
std::vector<int16_t> map_entries(std::span<const double> values, std::span<const uint8_t> lut,
                                 double vmin, double vmax, std::string_view norm);

}  // namespace veltrano::color
