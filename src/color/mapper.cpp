#include "color/mapper.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/error.hpp"

namespace veltrano::color {

ColorMapper::ColorMapper(std::span<const uint8_t> lut, std::string_view norm, double vmin,
                         double vmax)
    : lut_(lut), scale_(core::ScaleFn::parse(norm)) {
  lo_ = scale_.forward(vmin);
  const double hi = scale_.forward(vmax);
  span_ = lo_ < hi ? hi - lo_ : 1.0;
}

double ColorMapper::position(double v) const {
  const double u = scale_.forward(v);
  if (!std::isfinite(u)) return NAN;
  // fmax drops a NaN from an undefined lower bound, like clamping it to 0.
  return std::fmin(std::fmax((u - lo_) / span_, 0.0), 1.0);
}

size_t ColorMapper::entry_at(double t) const {
  const float scaled = std::round(static_cast<float>(t) * 255.0f);
  const auto i = static_cast<size_t>(std::clamp(scaled, 0.0f, 255.0f));
  if (lut_.size() < 4 * (i + 1)) {
    throw InternalError("lookup table of " + std::to_string(lut_.size()) +
                        " bytes has no entry " + std::to_string(i));
  }
  return i;
}

int ColorMapper::entry(double v) const {
  const double t = position(v);
  return std::isnan(t) ? kTransparent : static_cast<int>(entry_at(t));
}

core::Color ColorMapper::map(double v) const {
  const int i = entry(v);
  if (i == kTransparent) return {};
  const auto at = static_cast<size_t>(4 * i);
  return {lut_[at], lut_[at + 1], lut_[at + 2], lut_[at + 3]};
}

std::vector<int16_t> map_entries(std::span<const double> values, std::span<const uint8_t> lut,
                                 double vmin, double vmax, std::string_view norm) {
  const ColorMapper mapper(lut, norm, vmin, vmax);
  std::vector<int16_t> entries(values.size());
  std::transform(values.begin(), values.end(), entries.begin(),
                 [&](double v) { return static_cast<int16_t>(mapper.entry(v)); });
  return entries;
}

}  // namespace veltrano::color
