#include "data/ranges.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrano::data {

namespace {

// A running extent. Strict comparisons keep the first of equal candidates, which decides
// the sign of a zero bound.
class Accumulator {
 public:
  void add(double c) {
    if (c < lo_) lo_ = c;
    if (c > hi_) hi_ = c;
    found_ = true;
  }
  void add_if_finite(double c) {
    if (std::isfinite(c)) add(c);
  }
  bool found() const { return found_; }
  std::optional<Extent> extent() const {
    if (!found_) return std::nullopt;
    return Extent{lo_, hi_};
  }

 private:
  double lo_ = std::numeric_limits<double>::infinity();
  double hi_ = -std::numeric_limits<double>::infinity();
  bool found_ = false;
};

}  // namespace

std::optional<Extent> data_range(std::span<const double> values) {
  Accumulator acc;
  for (const double v : values) acc.add_if_finite(v);
  return acc.extent();
}

std::optional<Extent> positive_range(std::span<const double> values) {
  Accumulator acc;
  for (const double v : values) {
    if (std::isfinite(v) && v > 0) acc.add(v);
  }
  return acc.extent();
}

std::optional<PairedExtent> paired_range(std::span<const double> xs,
                                         std::span<const double> ys) {
  Accumulator x, y;
  const size_t n = std::min(xs.size(), ys.size());
  for (size_t i = 0; i < n; ++i) {
    if (std::isfinite(xs[i]) && std::isfinite(ys[i])) {
      x.add(xs[i]);
      y.add(ys[i]);
    }
  }
  if (!x.found()) return std::nullopt;
  return PairedExtent{*x.extent(), *y.extent()};
}

std::optional<Extent> offset_range(std::span<const double> values,
                                   std::span<const double> offsets, bool two_sided) {
  Accumulator acc;
  const size_t n = std::min(values.size(), offsets.size());
  for (size_t i = 0; i < n; ++i) {
    if (two_sided) acc.add_if_finite(values[i] - offsets[i]);
    acc.add_if_finite(values[i] + offsets[i]);
  }
  return acc.extent();
}

}  // namespace veltrano::data
