#include "data/ranges.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <limits>
#include "core/cpu_dispatch.hpp"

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

// Four doubles at a time; comparisons give lane masks (all bits set where true).
using Quad = double __attribute__((vector_size(32)));
using QuadMask = int64_t __attribute__((vector_size(32)));

// The extent of the finite (with PositiveOnly, finite and positive) values, kept in four
// independent lanes so that the scan runs on vectors. Lanes keep the first of equal
// candidates, as the running extent does; only zeros of both signs compare equal and differ,
// so a zero bound takes the sign of the first qualifying zero in index order.
template <bool PositiveOnly>
VELTRANO_TARGET_CLONES("avx2", "default") std::optional<Extent> lane_extent(
    std::span<const double> values) {
  // v - v is 0 for finite v and NaN for NaN and infinities.
  auto qualifies = [](double v) { return v - v == 0 && (!PositiveOnly || v > 0); };
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const Quad inf = {kInf, kInf, kInf, kInf};
  Quad lo = inf, hi = -inf;
  const size_t n = values.size();
  const size_t whole = n - n % 4;
  for (size_t i = 0; i < whole; i += 4) {
    Quad v;
    std::memcpy(&v, values.data() + i, sizeof v);
    QuadMask ok = v - v == 0;
    if constexpr (PositiveOnly) ok &= v > 0;
    const Quad low = ok ? v : inf;
    const Quad high = ok ? v : -inf;
    lo = low < lo ? low : lo;
    hi = high > hi ? high : hi;
  }
  Accumulator acc;
  for (int l = 0; l < 4; ++l) {
    if (lo[l] <= hi[l]) {
      acc.add(lo[l]);
      acc.add(hi[l]);
    }
  }
  for (size_t i = whole; i < n; ++i) {
    if (qualifies(values[i])) acc.add(values[i]);
  }
  const auto extent = acc.extent();
  return extent ? with_ordered_zero_signs(*extent, values) : extent;
}

}  // namespace

Extent with_ordered_zero_signs(Extent extent, std::span<const double> values) {
  if (extent.lo == 0 || extent.hi == 0) {
    const double first_zero = *std::find(values.begin(), values.end(), 0.0);
    if (extent.lo == 0) extent.lo = first_zero;
    if (extent.hi == 0) extent.hi = first_zero;
  }
  return extent;
}

std::optional<Extent> data_range(std::span<const double> values) {
  return lane_extent<false>(values);
}

std::optional<Extent> positive_range(std::span<const double> values) {
  return lane_extent<true>(values);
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
