#pragma once

// Anti-aliased coverage of one shape over the rows of one canvas, accumulated in a dense
// grid of pixel cells instead of agg's sorted cell list. Edges pass through agg's clipper
// and each clipped line adds the same cover and area to its cells, with the same integer
// arithmetic, as agg's rasterizer_cells_aa; the sweep turns them into the same coverage
// bytes as rasterizer_scanline_aa_nogamma, given closed outlines (every row's covers sum to
// zero). A band's few rows make the grid small, and adding into it needs no allocation,
// sorting or merging of cells; unlike agg's list it never drops cells when a shape has
// very many.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include <agg_rasterizer_sl_clip.h>

namespace veltrano::raster {

class CoverageGrid {
 public:
  // 16 MB of cells. Larger canvases keep agg's list, whose memory follows the shape rather
  // than the canvas.
  static constexpr size_t kMaxCells = size_t{1} << 21;

  static bool fits(uint32_t width, uint32_t rows) {
    return (uint64_t{width} + 2) * rows <= kMaxCells;
  }

  // Starts a shape over columns [left, right) and rows [top, bottom) of a page `width`
  // pixels wide (requires fits(right − left, bottom − top)). Lines are clipped to
  // 0 ≤ x ≤ clip_right ≤ width and 0 ≤ y ≤ clip_bottom, as on the whole page.
  void begin(uint32_t width, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom,
             double clip_right, double clip_bottom);

  // Adds the straight edge from (x1, y1) to (x2, y2), in pixels.
  void edge(double x1, double y1, double x2, double y2) {
    clipper_.move_to(x1, y1);
    clipper_.line_to(*this, x2, y2);
  }

  // The clipper's output: a line in 24.8 fixed point inside the clip box.
  void line(int x1, int y1, int x2, int y2);

  // Calls span(y, x, len, alphas) for every run of covered pixels, row by row, in page
  // coordinates, and leaves the grid empty. Each row is emptied before its runs are reported.
  template <class SpanFn>
  void sweep(bool even_odd, SpanFn&& span);

 private:
  struct Cell {
    int cover = 0;
    int area = 0;
  };
  // The columns a row's cells were added to, none while lo > hi.
  struct Touched {
    int lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();
  };

  // Covered pixels x .. x + len − 1 of the row being swept.
  struct Run {
    int x, len;
  };
  // A row's cells, by page column: those of rows outside the canvas are not kept. Only the
  // cover of a cell left of the canvas matters to it, summed into the first column; right of
  // the canvas only the column just past it is kept, which ends the last run.
  struct RowCells {
    Cell* cells = nullptr;
    uint64_t* added = nullptr;  // one bit per cell added to
    int left = 0, last = 0;     // page columns of the first and the closing cell
    explicit operator bool() const { return cells != nullptr; }
    void add(int x, int cover, int area) const {
      if (x < left || x > last) {
        x = x < left ? left : last;
        area = 0;
      }
      x -= left;
      cells[x].cover += cover;
      cells[x].area += area;
      added[x >> 6] |= uint64_t{1} << (x & 63);
    }
  };

  RowCells row_cells(int ey);
  // Marks the page columns x1..x2 (either order) of row ey as added to, in grid columns.
  void touch(int ey, int x1, int x2) {
    Touched& t = touched_[size_t(ey - top_)];
    t.lo = std::min(t.lo, std::clamp(std::min(x1, x2), left_, right_) - left_);
    t.hi = std::max(t.hi, std::clamp(std::max(x1, x2), left_, right_) - left_);
  }
  void render_hline(int ey, int x1, int y1, int x2, int y2);
  // Turns row y's cells into alphas_ and runs_, and empties the row.
  void sweep_row(int y, bool even_odd);
  void clear();
  static unsigned alpha(int cover, int area, bool even_odd);

  std::vector<Cell> cells_;  // all zero outside an unfinished shape
  std::vector<uint64_t> added_;  // likewise
  std::vector<Touched> touched_;
  std::vector<uint8_t> alphas_;
  std::vector<Run> runs_;
  agg::rasterizer_sl_clip_dbl clipper_;
  size_t stride_ = 0;        // cells per row: page columns left..right
  size_t added_stride_ = 0;  // words per row of added_
  int width_ = 0, left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
  // The canvas rows lines reached since begin(), in page coordinates.
  int first_row_ = std::numeric_limits<int>::max(), last_row_ = std::numeric_limits<int>::min();
};

// The nogamma rasterizer's coverage byte for a cell's accumulated (cover << 9) − area.
inline unsigned CoverageGrid::alpha(int cover, int area, bool even_odd) {
  int a = ((cover << 9) - area) >> 9;
  if (a < 0) a = -a;
  if (even_odd) {
    a &= 511;
    if (a > 256) a = 512 - a;
  }
  return unsigned(std::min(a, 255));
}

template <class SpanFn>
void CoverageGrid::sweep(bool even_odd, SpanFn&& span) {
  for (int y = first_row_; y <= last_row_; ++y) {
    sweep_row(y, even_odd);
    for (const Run& r : runs_) {
      span(uint32_t(y), uint32_t(r.x + left_), uint32_t(r.len), alphas_.data() + r.x);
    }
  }
  first_row_ = std::numeric_limits<int>::max();
  last_row_ = std::numeric_limits<int>::min();
}

}  // namespace veltrano::raster
