#include "color/mapper.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/error.hpp"
#include "parallel/pool.hpp"

namespace veltrano::color {

ColorMapper::ColorMapper(std::span<const uint8_t> lut, std::string_view norm, double vmin,
                         double vmax)
    : lut_(lut), scale_(core::ScaleFn::parse(norm)) {
  lo_ = scale_.forward(vmin);
  const double hi = scale_.forward(vmax);
  span_ = lo_ < hi ? hi - lo_ : 1.0;
}

void ColorMapper::throw_short_lut(size_t entry) const {
  throw InternalError("lookup table of " + std::to_string(lut_.size()) + " bytes has no entry " +
                      std::to_string(entry));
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
  parallel::for_ranges(values.size(), size_t{1} << 16, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) entries[i] = static_cast<int16_t>(mapper.entry(values[i]));
  });
  return entries;
}

}  // namespace veltrano::color
