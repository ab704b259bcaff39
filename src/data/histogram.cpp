#include "data/histogram.hpp"

#include "data/guards.hpp"
#include "data/ranges.hpp"

#include "core/error.hpp"
#include "parallel/pool.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrano::data {

namespace {

std::pair<double, double> histogram_range(std::span<const double> values,
                                          std::optional<std::pair<double, double>> range) {
  std::pair<double, double> r{0.0, 1.0};
  if (range) {
    r = *range;
  } else if (const auto extent = data_range(values)) {
    r = {extent->lo, extent->hi};
  }
  if (!std::isfinite(r.first) || !std::isfinite(r.second)) r = {0.0, 1.0};
  if (r.first == r.second) r.second = r.first + 1;
  return r;
}

// Few bins are counted into several interleaved tables so that runs of equal bins do not
// serialise on one memory location; the tables are summed at the end (integer counts, so
// the order is irrelevant).
std::vector<uint64_t> count_bins(std::span<const double> values, double lo, double hi, double w,
                                 size_t n) {
  const size_t kLanes = n <= 4096 ? 4 : 1;
  const size_t lane_mask = kLanes - 1;
  std::vector<uint64_t> lanes(n * kLanes, 0);
  const uint64_t last = n - 1;
  // With a positive finite width, (v - lo) / w lies in [0, n] up to rounding for every value
  // in range, so a signed conversion is exact; otherwise saturate.
  const bool plain = w > 0 && std::isfinite(w);
  for (size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    if (!(v >= lo && v <= hi)) continue;  // also skips NaN; infinities fail one of the bounds
    const double q = (v - lo) / w;
    const uint64_t k = std::min(
        plain ? static_cast<uint64_t>(static_cast<int64_t>(q)) : saturating_index(q), last);
    ++lanes[k * kLanes + (i & lane_mask)];
  }
  std::vector<uint64_t> counts(n, 0);
  for (size_t k = 0; k < n; ++k) {
    for (size_t l = 0; l < kLanes; ++l) counts[k] += lanes[k * kLanes + l];
  }
  return counts;
}

// Long inputs over few bins are counted in pieces side by side; integer counts add up to the
// same totals in any order.
std::vector<uint64_t> count_bins_in_pieces(std::span<const double> values, double lo, double hi,
                                           double w, size_t n) {
  constexpr size_t kPiece = size_t{1} << 20;
  const size_t pieces = (values.size() + kPiece - 1) / kPiece;
  if (pieces <= 1 || n > 4096) return count_bins(values, lo, hi, w, n);
  const auto partial = parallel::map_collect(pieces, [&](size_t p) {
    const size_t begin = p * kPiece;
    return count_bins(values.subspan(begin, std::min(kPiece, values.size() - begin)), lo, hi, w, n);
  });
  std::vector<uint64_t> counts(n, 0);
  for (const auto& piece : partial) {
    for (size_t k = 0; k < n; ++k) counts[k] += piece[k];
  }
  return counts;
}

}  // namespace

Histogram histogram(std::span<const double> values, uint64_t bins,
                    std::optional<std::pair<double, double>> range, bool density) {
  const uint64_t n = std::max<uint64_t>(bins, 1);
  check_alloc("histogram", std::to_string(n) + " bins", (static_cast<double>(n) * 2 + 1) * 8);
  const auto [lo, hi] = histogram_range(values, range);
  const double w = (hi - lo) / static_cast<double>(n);

  Histogram h;
  h.edges.resize(n + 1);
  for (uint64_t i = 0; i <= n; ++i) h.edges[i] = static_cast<double>(i) * w + lo;

  const std::vector<uint64_t> counts = count_bins_in_pieces(values, lo, hi, w, n);
  h.counts.assign(counts.begin(), counts.end());
  uint64_t total = 0;
  for (const uint64_t c : counts) total += c;
  const double scale = w * static_cast<double>(total);
  if (density && scale != 0) {
    for (double& c : h.counts) c /= scale;
  }
  return h;
}

namespace {

// Counts points [begin, end) of the paired arrays into a flat iy * nx + ix grid.
struct GridCounter {
  std::span<const double> xs, ys;
  uint64_t nx, ny;
  Bounds2d box;

  void count(size_t begin, size_t end, std::vector<uint64_t>& counts) const {
    const double dx = box.xlo < box.xhi ? box.xhi - box.xlo : 1.0;
    const double dy = box.ylo < box.yhi ? box.yhi - box.ylo : 1.0;
    const auto fx = static_cast<double>(nx);
    const auto fy = static_cast<double>(ny);
    for (size_t i = begin; i < end; ++i) {
      const double x = xs[i];
      const double y = ys[i];
      // Non-finite points are skipped even inside an unbounded box.
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      if (!(box.xlo <= x && x <= box.xhi && box.ylo <= y && y <= box.yhi)) continue;
      const uint64_t ix = std::min(saturating_index((x - box.xlo) / dx * fx), nx - 1);
      const uint64_t iy = std::min(saturating_index((y - box.ylo) / dy * fy), ny - 1);
      ++counts[iy * nx + ix];
    }
  }
};

}  // namespace

std::vector<double> hist2d(std::span<const double> xs, std::span<const double> ys, uint64_t nx,
                           uint64_t ny, const Bounds2d& box) {
  if (nx == 0 || ny == 0) {
    throw Error("hist2d needs at least one bin on each axis; got nx=0 or ny=0");
  }
  check_alloc("hist2d", std::to_string(nx) + " x " + std::to_string(ny) + " bins",
              static_cast<double>(nx) * static_cast<double>(ny) * 8);
  const GridCounter counter{xs, ys, nx, ny, box};
  const size_t m = std::min(xs.size(), ys.size());
  const size_t cells = nx * ny;
  std::vector<uint64_t> counts(cells, 0);
  // Many points over a small grid are counted in pieces side by side (integer counts, so the
  // totals do not depend on the order).
  constexpr size_t kPiece = size_t{1} << 20;
  const size_t pieces = (m + kPiece - 1) / kPiece;
  if (pieces <= 1 || cells > 65536) {
    counter.count(0, m, counts);
  } else {
    const auto partial = parallel::map_collect(pieces, [&](size_t p) {
      std::vector<uint64_t> local(cells, 0);
      counter.count(p * kPiece, std::min(m, (p + 1) * kPiece), local);
      return local;
    });
    for (const auto& piece : partial) {
      for (size_t k = 0; k < cells; ++k) counts[k] += piece[k];
    }
  }
  return {counts.begin(), counts.end()};
}

}  // namespace veltrano::data
