#include "data/histogram.hpp"

#include "data/guards.hpp"

#include "core/cpu_dispatch.hpp"
#include "core/error.hpp"
#include "parallel/pool.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace veltrano::data {

namespace {

std::pair<double, double> histogram_range(const std::optional<Extent>& finite_extent,
                                          std::optional<std::pair<double, double>> range) {
  std::pair<double, double> r{0.0, 1.0};
  if (range) {
    r = *range;
  } else if (finite_extent) {
    r = {finite_extent->lo, finite_extent->hi};
  }
  if (!std::isfinite(r.first) || !std::isfinite(r.second)) r = {0.0, 1.0};
  if (r.first == r.second) r.second = r.first + 1;
  return r;
}

// Four doubles at a time; comparisons give lane masks. Bin indices are computed as doubles,
// clamped, and only then truncated to 32-bit integers (bin counts are far below 2^31).
using Quad = double __attribute__((vector_size(32)));
using Int4 = int32_t __attribute__((vector_size(16)));

// Pieces of a long input are counted side by side, each into tables of its own that are
// summed at the end (integer counts, so the order is irrelevant). A piece stays several times
// longer than its tables, so that clearing and summing them costs little beside the counting.
size_t piece_length(size_t values, size_t table_entries) {
  constexpr size_t kMinPiece = size_t{1} << 16;
  const size_t per_thread = values / (4 * parallel::thread_count()) + 1;
  // 32-bit counters cannot overflow within a piece.
  return std::min(std::max({kMinPiece, 8 * table_entries, per_thread}), size_t{1} << 31);
}

template <class CountPiece>
std::vector<uint64_t> count_in_pieces(size_t values, size_t tables, size_t entries,
                                      CountPiece&& count_piece) {
  const size_t piece = piece_length(values, tables * entries);
  const size_t pieces = std::max<size_t>(1, (values + piece - 1) / piece);
  std::vector<std::vector<uint32_t>> partial(pieces);
  parallel::for_ranges(pieces, 1, [&](size_t first, size_t last) {
    for (size_t p = first; p < last; ++p) {
      partial[p].assign(tables * entries, 0);
      const size_t begin = p * piece;
      count_piece(begin, std::min(values, begin + piece), partial[p].data());
    }
  });
  std::vector<uint64_t> counts(entries, 0);
  for (const auto& table : partial) {
    for (size_t t = 0; t < tables; ++t) {
      for (size_t k = 0; k < entries; ++k) counts[k] += table[t * entries + k];
    }
  }
  return counts;
}

// Adds every value in [lo, hi] to entry min(trunc((v - lo) / w), last) of the table for its
// position modulo 4 (so that runs of equal bins do not serialise on one counter), and every
// other value to the spare entry last + 1. With a positive finite w, (v - lo) / w is at least
// 0 for every counted value, so clamping before truncating gives the same bin.
VELTRANO_TARGET_CLONES("avx2", "default") void count_bins_plain(
    const double* values, size_t size, double lo, double hi, double w, uint32_t last,
    std::array<uint32_t*, 4> tables) {
  const double t = last, s = last + 1.0;
  const Quad vlo = {lo, lo, lo, lo}, vhi = {hi, hi, hi, hi}, vw = {w, w, w, w};
  const Quad top = {t, t, t, t}, spare = {s, s, s, s};
  const size_t whole = size - size % 4;
  for (size_t i = 0; i < whole; i += 4) {
    Quad v;
    std::memcpy(&v, values + i, sizeof v);
    Quad q = (v - vlo) / vw;
    q = q < top ? q : top;
    q = (v >= vlo) & (v <= vhi) ? q : spare;  // NaN fails both comparisons
    const Int4 k = __builtin_convertvector(q, Int4);
    ++tables[0][k[0]];
    ++tables[1][k[1]];
    ++tables[2][k[2]];
    ++tables[3][k[3]];
  }
  for (size_t i = whole; i < size; ++i) {
    const double v = values[i];
    const double q = std::min((v - lo) / w, t);
    ++tables[i % 4][v >= lo && v <= hi ? static_cast<uint32_t>(q) : last + 1];
  }
}

// The general form for a width that is zero or infinite, where (v - lo) / w may be NaN or
// infinite for counted values.
std::vector<uint64_t> count_bins_saturating(std::span<const double> values, double lo, double hi,
                                            double w, uint64_t n) {
  std::vector<uint64_t> counts(n, 0);
  for (const double v : values) {
    if (!(v >= lo && v <= hi)) continue;  // also skips NaN; infinities fail one of the bounds
    ++counts[std::min(saturating_index((v - lo) / w), n - 1)];
  }
  return counts;
}

std::vector<uint64_t> count_bins(std::span<const double> values, double lo, double hi, double w,
                                 size_t n) {
  if (!(w > 0 && std::isfinite(w))) return count_bins_saturating(values, lo, hi, w, n);
  // Few bins get four interleaved tables; many bins share one (all four pointers alike).
  const size_t tables = n <= 4096 ? 4 : 1;
  const size_t entries = n + 1;
  const size_t step = tables == 4 ? entries : 0;
  auto counts = count_in_pieces(values.size(), tables, entries, [&](size_t begin, size_t end,
                                                                      uint32_t* t) {
    count_bins_plain(values.data() + begin, end - begin, lo, hi, w, static_cast<uint32_t>(n - 1),
                     {t, t + step, t + 2 * step, t + 3 * step});
  });
  counts.pop_back();  // the spare entry
  return counts;
}

// Counts points inside the closed box into cell iy * nx + ix of a flat grid.
struct GridCounter {
  std::span<const double> xs, ys;
  uint64_t nx, ny;
  Bounds2d box;
  double dx, dy;  // the box's extents, 1 where it is empty

  GridCounter(std::span<const double> xs, std::span<const double> ys, uint64_t nx, uint64_t ny,
              const Bounds2d& box)
      : xs(xs), ys(ys), nx(nx), ny(ny), box(box),
        dx(box.xlo < box.xhi ? box.xhi - box.xlo : 1.0),
        dy(box.ylo < box.yhi ? box.yhi - box.ylo : 1.0) {}

  // With finite extents, (x - xlo) / dx * nx lies in [0, nx] for every x inside the box, so
  // cells can be computed four at a time; an infinite extent can give NaN, which truncates to 0.
  bool plain() const { return std::isfinite(dx) && std::isfinite(dy); }

  // The general form: points [begin, end) into `counts`.
  void count(size_t begin, size_t end, uint64_t* counts) const {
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

// The plain form of GridCounter::count: points outside the box or not finite go to the spare
// entry nx * ny, the others to their cell.
VELTRANO_TARGET_CLONES("avx2", "default") void count_cells_plain(
    const double* xs, const double* ys, size_t size, const GridCounter& g, uint32_t* table) {
  const Bounds2d& b = g.box;
  const double nx1 = static_cast<double>(g.nx), ny1 = static_cast<double>(g.ny);
  const double tx = nx1 - 1, ty = ny1 - 1;
  const Quad xlo = {b.xlo, b.xlo, b.xlo, b.xlo}, xhi = {b.xhi, b.xhi, b.xhi, b.xhi};
  const Quad ylo = {b.ylo, b.ylo, b.ylo, b.ylo}, yhi = {b.yhi, b.yhi, b.yhi, b.yhi};
  const Quad dx = {g.dx, g.dx, g.dx, g.dx}, dy = {g.dy, g.dy, g.dy, g.dy};
  const Quad fx = {nx1, nx1, nx1, nx1}, fy = {ny1, ny1, ny1, ny1};
  const Quad topx = {tx, tx, tx, tx}, topy = {ty, ty, ty, ty};
  const Quad zero = {};
  const auto nx = static_cast<int32_t>(g.nx);
  const size_t whole = size - size % 4;
  for (size_t i = 0; i < whole; i += 4) {
    Quad x, y;
    std::memcpy(&x, xs + i, sizeof x);
    std::memcpy(&y, ys + i, sizeof y);
    const auto inside = (x - x == 0) & (y - y == 0) & (xlo <= x) & (x <= xhi) & (ylo <= y) &
                        (y <= yhi);
    Quad qx = (x - xlo) / dx * fx;
    Quad qy = (y - ylo) / dy * fy;
    qx = qx < topx ? qx : topx;
    qy = qy < topy ? qy : topy;
    // Row ny, column 0 is the spare entry.
    qx = inside ? qx : zero;
    qy = inside ? qy : fy;
    const Int4 cell = __builtin_convertvector(qy, Int4) * nx + __builtin_convertvector(qx, Int4);
    ++table[cell[0]];
    ++table[cell[1]];
    ++table[cell[2]];
    ++table[cell[3]];
  }
  for (size_t i = whole; i < size; ++i) {
    const double x = xs[i], y = ys[i];
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    if (!(b.xlo <= x && x <= b.xhi && b.ylo <= y && y <= b.yhi)) continue;
    const double qx = std::min((x - b.xlo) / g.dx * nx1, tx);
    const double qy = std::min((y - b.ylo) / g.dy * ny1, ty);
    ++table[static_cast<uint32_t>(qy) * g.nx + static_cast<uint32_t>(qx)];
  }
}

}  // namespace

Histogram histogram(std::span<const double> values, uint64_t bins,
                    std::optional<std::pair<double, double>> range, bool density) {
  return histogram(values, range ? std::nullopt : data_range(values), bins, range, density);
}

Histogram histogram(std::span<const double> values, const std::optional<Extent>& finite_extent,
                    uint64_t bins, std::optional<std::pair<double, double>> range, bool density) {
  const uint64_t n = std::max<uint64_t>(bins, 1);
  check_alloc("histogram", std::to_string(n) + " bins",
              (static_cast<double>(n) * 2 + 1) * (8 + kListedFloatBytes));
  const auto [lo, hi] = histogram_range(finite_extent, range);
  const double w = (hi - lo) / static_cast<double>(n);

  Histogram h;
  h.edges.resize(n + 1);
  for (uint64_t i = 0; i <= n; ++i) h.edges[i] = static_cast<double>(i) * w + lo;

  const std::vector<uint64_t> counts = count_bins(values, lo, hi, w, n);
  h.counts.assign(counts.begin(), counts.end());
  uint64_t total = 0;
  for (const uint64_t c : counts) total += c;
  const double scale = w * static_cast<double>(total);
  if (density && scale != 0) {
    for (double& c : h.counts) c /= scale;
  }
  return h;
}

std::vector<double> hist2d(std::span<const double> xs, std::span<const double> ys, uint64_t nx,
                           uint64_t ny, const Bounds2d& box) {
  if (nx == 0 || ny == 0) {
    throw Error("hist2d needs at least one bin on each axis; got nx=0 or ny=0");
  }
  check_alloc("hist2d", std::to_string(nx) + " x " + std::to_string(ny) + " bins",
              static_cast<double>(nx) * static_cast<double>(ny) * (8 + kListedFloatBytes));
  const GridCounter counter{xs, ys, nx, ny, box};
  const size_t m = std::min(xs.size(), ys.size());
  const size_t cells = nx * ny;
  if (!counter.plain()) {
    std::vector<uint64_t> counts(cells, 0);
    counter.count(0, m, counts.data());
    return {counts.begin(), counts.end()};
  }
  auto counts = count_in_pieces(m, 1, cells + 1, [&](size_t begin, size_t end, uint32_t* table) {
    count_cells_plain(xs.data() + begin, ys.data() + begin, end - begin, counter, table);
  });
  return {counts.begin(), counts.end() - 1};  // without the spare entry
}

}  // namespace veltrano::data
