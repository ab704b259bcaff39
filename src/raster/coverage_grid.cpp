#include "raster/coverage_grid.hpp"

#include <bit>
#include <cstring>

namespace veltrano::raster {

namespace {

// 24.8 fixed point: a pixel is kOne subpixels wide and tall.
constexpr int kShift = 8;
constexpr int kOne = 1 << kShift;
constexpr int kMask = kOne - 1;

struct Division {
  int quotient, remainder;
};

// p / d rounded down, the remainder in [0, d); d > 0 and the quotient fits an int.
Division floor_divide(long long p, long long d) {
  long long q = p / d, r = p % d;
  if (r < 0) {
    --q;
    r += d;
  }
  return {int(q), int(r)};
}

// Shares a rise out over equal steps along a line as agg's rasterizer does: each step gets
// `total / d` rounded down, and one more whenever the carried remainder wraps.
class Steps {
 public:
  // `carry` is the remainder left by the first, partial step.
  Steps(long long total, long long d, int carry) : d_(d) {
    const auto [lift, rem] = floor_divide(total, d);
    lift_ = lift;
    rem_ = rem;
    mod_ = int(carry - d);
  }

  int next() {
    int delta = lift_;
    mod_ += rem_;
    if (mod_ >= 0) {
      mod_ = int(mod_ - d_);
      ++delta;
    }
    return delta;
  }

 private:
  long long d_;
  int lift_, rem_, mod_;
};

}  // namespace

void CoverageGrid::begin(uint32_t width, uint32_t left, uint32_t right, uint32_t top,
                         uint32_t bottom, double clip_right, double clip_bottom) {
  clear();  // a shape left unfinished by an exception
  width_ = int(width);
  left_ = int(left);
  right_ = int(right);
  top_ = int(top);
  bottom_ = int(bottom);
  stride_ = size_t{right - left} + 1;
  added_stride_ = (stride_ + 63) / 64;
  const size_t rows = bottom - top;
  if (cells_.size() < stride_ * rows) cells_.resize(stride_ * rows);
  if (added_.size() < added_stride_ * rows) added_.resize(added_stride_ * rows);
  if (touched_.size() < rows) touched_.resize(rows);
  if (alphas_.size() < stride_) alphas_.resize(stride_);
  clipper_.clip_box(0, 0, clip_right, clip_bottom);
}

void CoverageGrid::clear() {
  for (int y = first_row_; y <= last_row_; ++y) {
    Touched& t = touched_[size_t(y - top_)];
    if (t.lo > t.hi) continue;
    const RowCells row = row_cells(y);
    std::fill(row.cells + t.lo, row.cells + t.hi + 1, Cell{});
    std::fill(row.added + (t.lo >> 6), row.added + (t.hi >> 6) + 1, 0);
    t = Touched{};
  }
  first_row_ = std::numeric_limits<int>::max();
  last_row_ = std::numeric_limits<int>::min();
}

CoverageGrid::RowCells CoverageGrid::row_cells(int ey) {
  if (ey < top_ || ey >= bottom_) return {};
  const size_t r = size_t(ey - top_);
  return {cells_.data() + r * stride_, added_.data() + r * added_stride_, left_, right_};
}

// The cells added to are visited in x order, as agg visits its sorted cells: each sets the
// pixel under it when its area is not zero, and its cover, summed from the left, sets the
// pixels up to the next cell. Pixels after the last cell stay uncovered.
void CoverageGrid::sweep_row(int y, bool even_odd) {
  runs_.clear();
  Touched& t = touched_[size_t(y - top_)];
  if (t.lo > t.hi) return;
  const RowCells row = row_cells(y);
  auto put = [&](int x, int len, unsigned a) {
    if (a == 0) return;
    std::memset(alphas_.data() + x, int(a), size_t(len));
    if (!runs_.empty() && runs_.back().x + runs_.back().len == x) {
      runs_.back().len += len;
    } else {
      runs_.push_back({x, len});
    }
  };
  const int columns = right_ - left_;
  int cover = 0;
  int next = t.lo;  // the first pixel not yet set, in grid columns
  for (int w = t.lo >> 6; w <= t.hi >> 6; ++w) {
    uint64_t bits = row.added[w];
    row.added[w] = 0;
    while (bits != 0) {
      const int x = w * 64 + std::countr_zero(bits);
      bits &= bits - 1;
      Cell& cell = row.cells[x];
      const int end = std::min(x, columns);
      if (end > next && cover != 0) put(next, end - next, alpha(cover, 0, even_odd));
      cover += cell.cover;
      next = end;
      if (x < columns && cell.area != 0) {
        put(x, 1, alpha(cover, cell.area, even_odd));
        next = x + 1;
      }
      cell = Cell{};
    }
  }
  t = Touched{};
}

// The part of a line inside row `ey`, from (x1, y1) to (x2, y2) with y in subpixels of the
// row: spreads its cover over the cells it crosses, each cell's share of the rise decided
// by the same running remainder as agg's render_hline.
void CoverageGrid::render_hline(int ey, int x1, int y1, int x2, int y2) {
  if (y1 == y2) return;
  const RowCells row = row_cells(ey);
  if (!row) return;
  int ex1 = x1 >> kShift;
  const int ex2 = x2 >> kShift;
  const int fx1 = x1 & kMask, fx2 = x2 & kMask;
  touch(ey, ex1, ex2);
  if (ex1 == ex2) {
    const int delta = y2 - y1;
    row.add(ex1, delta, (fx1 + fx2) * delta);
    return;
  }
  // The first cell gets the rise up to its side, the cells between a pixel's worth each,
  // the last cell the rest.
  int p = (kOne - fx1) * (y2 - y1);
  int first = kOne;
  int incr = 1;
  long long dx = (long long)x2 - x1;
  if (dx < 0) {
    p = fx1 * (y2 - y1);
    first = 0;
    incr = -1;
    dx = -dx;
  }
  auto [delta, carry] = floor_divide(p, dx);
  row.add(ex1, delta, (fx1 + first) * delta);
  ex1 += incr;
  y1 += delta;
  if (ex1 != ex2) {
    Steps steps(kOne * (y2 - y1 + delta), dx, carry);
    while (ex1 != ex2) {
      delta = steps.next();
      row.add(ex1, delta, kOne * delta);
      y1 += delta;
      ex1 += incr;
    }
  }
  delta = y2 - y1;
  row.add(ex2, delta, (fx2 + kOne - first) * delta);
}

// Walks the rows a line crosses as agg's rasterizer_cells_aa::line does, handing each row's
// part to render_hline. agg's line() cuts lines 16384 px wide or wider in two and then, in
// the version we link, draws the whole line as well; here the halves are drawn alone. Lines
// are clipped to the canvas width, so the two agree on every canvas narrower than that.
void CoverageGrid::line(int x1, int y1, int x2, int y2) {
  // The clipper keeps x in [0, width]; this only guards the grid's bounds.
  const int right = width_ << kShift;
  x1 = std::clamp(x1, 0, right);
  x2 = std::clamp(x2, 0, right);
  constexpr long long kMaxDx = 16384LL << kShift;
  long long dx = (long long)x2 - x1;
  if (dx >= kMaxDx || dx <= -kMaxDx) {
    const int cx = int(((long long)x1 + x2) >> 1);
    const int cy = int(((long long)y1 + y2) >> 1);
    line(x1, y1, cx, cy);
    line(cx, cy, x2, y2);
    return;
  }
  long long dy = (long long)y2 - y1;
  int ey1 = y1 >> kShift;
  const int ey2 = y2 >> kShift;
  if (std::max(ey1, ey2) < top_ || std::min(ey1, ey2) >= bottom_) return;
  first_row_ = std::min(first_row_, std::max(std::min(ey1, ey2), top_));
  last_row_ = std::max(last_row_, std::min(std::max(ey1, ey2), bottom_ - 1));
  const int fy1 = y1 & kMask, fy2 = y2 & kMask;

  if (ey1 == ey2) {
    render_hline(ey1, x1, fy1, x2, fy2);
    return;
  }

  int incr = 1;
  int first = kOne;
  if (dx == 0) {
    // A vertical line adds the same to one cell of every row it crosses.
    const int ex = x1 >> kShift;
    const int two_fx = (x1 - (ex << kShift)) << 1;
    if (dy < 0) {
      first = 0;
      incr = -1;
    }
    auto add = [&](int ey, int delta) {
      if (const RowCells row = row_cells(ey)) {
        touch(ey, ex, ex);
        row.add(ex, delta, two_fx * delta);
      }
    };
    add(ey1, first - fy1);
    ey1 += incr;
    const int delta = first + first - kOne;
    for (; ey1 != ey2; ey1 += incr) add(ey1, delta);
    add(ey1, fy2 - kOne + first);
    return;
  }

  long long p = (kOne - fy1) * dx;
  if (dy < 0) {
    p = fy1 * dx;
    first = 0;
    incr = -1;
    dy = -dy;
  }
  const auto [delta, carry] = floor_divide(p, dy);
  int x_from = x1 + delta;
  render_hline(ey1, x1, fy1, x_from, first);
  ey1 += incr;
  if (ey1 != ey2) {
    Steps steps(kOne * dx, dy, carry);
    while (ey1 != ey2) {
      const int x_to = x_from + steps.next();
      render_hline(ey1, x_from, kOne - first, x_to, first);
      x_from = x_to;
      ey1 += incr;
    }
  }
  render_hline(ey1, x_from, kOne - first, x2, fy2);
}

}  // namespace veltrano::raster
