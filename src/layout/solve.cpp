/*
 * Computes the rectangles of a figure's axes and bands in one pass. The grid is clamped to at
 * least 1×1, and its estimated memory is checked. The inner width, less the legend strip, is
 * divided into columns by `tracks`, and the inner height, less the suptitle band, into rows.
 * Either every cell or each explicit span becomes a `Block`, and `place` turns it into an
 * `AxesLayout` using the `CellBands` at the same index. The suptitle and legend rectangles sit
 * inside the outer margin.
 */
#include "layout/solve.hpp"

#include "layout/tracks.hpp"

#include "core/error.hpp"

#include <algorithm>
#include <cstdio>

namespace veltrano::layout {

namespace {

// Rows [r0, r1) and columns [c0, c1) of the grid.
struct Block {
  // Bounds are half-open, and `blocks` always produces r1 > r0 and c1 > c0, so `place` may index
  // r1 - 1 and c1 - 1.
  size_t r0, r1, c0, c1;
};

// Wraps the ratios without copying. An absent vector stays absent, so `tracks` falls back to equal
// sizes.
std::optional<std::span<const double>> view(const std::optional<std::vector<double>>& ratios) {
  if (!ratios) return std::nullopt;
  return std::span<const double>(*ratios);
}

std::vector<Block> blocks(const FigureSpec& params, size_t rows, size_t cols) {
  std::vector<Block> out;
  // Without spans, each cell gets its own block in row-major order, which is the order
  // `FigureSpec::cells` is matched in.
  if (!params.spans) {
    for (size_t r = 0; r < rows; ++r) {
      for (size_t c = 0; c < cols; ++c) out.push_back({r, r + 1, c, c + 1});
    }
    return out;
  }
  for (const Span& s : *params.spans) {
    // An out-of-range start is clamped to the last row or column: row 7 in a 3-row grid gives r0 =
    // 2.
    const size_t r0 = std::min<uint64_t>(s.row, rows - 1);
    const size_t c0 = std::min<uint64_t>(s.col, cols - 1);
    // r0 < rows, so rows - r0 bounds the span without overflowing r0 + rowspan.
    const size_t r1 = r0 + std::min<uint64_t>(std::max<uint64_t>(s.rowspan, 1), rows - r0);
    // A zero span counts as 1, and the span is cut at the grid edge: col 2 with colspan 5 in 4
    // columns gives c1 = 2 + min(5, 2) = 4.
    const size_t c1 = c0 + std::min<uint64_t>(std::max<uint64_t>(s.colspan, 1), cols - c0);
    out.push_back({r0, r1, c0, c1});
  }
  return out;
}

AxesLayout place(const Block& b, const CellBands& k, const TrackSet& cols, const TrackSet& rows,
                 double m, double suptitle_h) {
  const double x0 = m + cols.starts[b.c0];
  const double y0 = rows.starts[b.r0] + (m + suptitle_h);
  // The extent runs from the first track's start to the last track's end, so it includes the gaps
  // inside the block. With columns of 100 and a gap of 10, a block over columns 0–1 spans 110 +
  // 100 - 0 = 210.
  const double w =
      std::max((cols.sizes[b.c1 - 1] + cols.starts[b.c1 - 1]) - cols.starts[b.c0], 0.0);
  const double h =
      std::max((rows.sizes[b.r1 - 1] + rows.starts[b.r1 - 1]) - rows.starts[b.r0], 0.0);

  // `left_reserve_w` is a minimum distance from the y-label band, and the tick band already covers
  // part of it. Only the excess is added: a reserve of 30 with ticks of 20 adds 10.
  const double plot_left =
      x0 + k.ylabel_w + k.y_tick_w + std::max(k.left_reserve_w - k.y_tick_w, 0.0);
  const double plot_w = std::max((x0 + w - k.cbar_w - k.right_reserve_w) - plot_left, 0.0);
  const double plot_top = y0 + k.title_h;
  // The plot loses the title band at the top, and the x-tick band, x-label band and any horizontal
  // colorbar at the bottom. It is clamped at zero rather than going negative.
  const double plot_h =
      std::max((y0 + h - k.xlabel_h - k.x_tick_h - k.cbar_h) - (y0 + k.title_h), 0.0);
  const double plot_bottom = plot_top + plot_h;

  AxesLayout a;
  a.cell = {x0, y0, w, h};
  a.plot = {plot_left, plot_top, plot_w, plot_h};
  a.title = {x0, y0, w, k.title_h};
  a.xlabel = {plot_left, plot_bottom + k.x_tick_h, plot_w, k.xlabel_h};
  a.ylabel = {x0, y0, k.ylabel_w, h};
  a.x_tick = {plot_left, plot_bottom, plot_w, k.x_tick_h};
  a.y_tick = {x0 + k.ylabel_w, plot_top, k.y_tick_w, plot_h};
  // A positive `cbar_h` puts the colorbar under the x-label band, as wide as the plot. Otherwise
  // it is a full-height strip at the cell's right edge, whose width may be zero.
  a.cbar = k.cbar_h > 0
               ? Rect{plot_left, plot_bottom + k.x_tick_h + k.xlabel_h, plot_w, k.cbar_h}
               : Rect{x0 + w - k.cbar_w, y0, k.cbar_w, h};
  return a;
}

// A grid of absurd size would exhaust memory before the first rectangle is placed.
void check_size(size_t rows, size_t cols, double axes) {
  // The estimate counts two double vectors (sizes and starts) per row and per column, plus one
  // `AxesLayout` per axes.
  constexpr double kLimit = 4e9;
  const double bytes =
      (static_cast<double>(rows) + static_cast<double>(cols)) * 2 * sizeof(double) +
      axes * sizeof(AxesLayout);
  if (bytes <= kLimit) return;
  // `snprintf` truncates the message to the buffer, so oversized numbers cannot overflow it.
  char text[160];
  std::snprintf(text, sizeof text,
                "solve_layout would allocate a %llu x %llu grid (%.1f GB, limit 4 GB)",
                static_cast<unsigned long long>(rows), static_cast<unsigned long long>(cols),
                bytes / 1e9);
  throw AllocError(text);
}

}  // namespace

Layout solve(const FigureSpec& params) {
  // Zero counts as 1, which keeps `rows - 1` and `cols - 1` in `blocks` from wrapping.
  const size_t rows = std::max<uint64_t>(params.nrows, 1);
  const size_t cols = std::max<uint64_t>(params.ncols, 1);
  // The product is formed in double, so a huge rows × cols cannot wrap before the check.
  check_size(rows, cols,
             params.spans ? static_cast<double>(params.spans->size())
                        : static_cast<double>(rows) * static_cast<double>(cols));
  const double m = params.outer_margin;
  const double inner_w = std::max(params.width - 2 * m, 0.0);
  const double inner_h = std::max(std::max(params.height - 2 * m, 0.0) - params.suptitle_h, 0.0);

  // Columns share the inner width less the legend strip, which occupies the right side.
  const TrackSet col_tracks =
      tracks(cols, view(params.width_ratios), std::max(inner_w - params.legend_w, 0.0), params.wspace);
  const TrackSet row_tracks = tracks(rows, view(params.height_ratios), inner_h, params.hspace);

  Layout layout;
  const std::vector<Block> placed = blocks(params, rows, cols);
  layout.axes.reserve(placed.size());
  for (size_t i = 0; i < placed.size(); ++i) {
    // Blocks without a matching entry in `cells` get all-zero bands.
    const CellBands bands = i < params.cells.size() ? params.cells[i] : CellBands{};
    layout.axes.push_back(place(placed[i], bands, col_tracks, row_tracks, m, params.suptitle_h));
  }
  // The suptitle spans the full inner width at the top. The legend sits at the right, below the
  // suptitle, and runs the full inner height.
  layout.suptitle = {m, m, inner_w, params.suptitle_h};
  layout.legend = {m + inner_w - params.legend_w, m + params.suptitle_h, params.legend_w, inner_h};
  return layout;
}

}  // namespace veltrano::layout
