#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace veltrano::layout {

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
};

// The band sizes of one axes, in the order of the Python 9-tuple.
struct CellBands {
  double title_h = 0;
  double xlabel_h = 0;
  double ylabel_w = 0;
  double x_tick_h = 0;
  double y_tick_w = 0;
  double cbar_w = 0;
  double cbar_h = 0;          // > 0 makes the colorbar horizontal, beneath the x-label band
  double left_reserve_w = 0;  // least distance from the y-label band to the plot
  double right_reserve_w = 0;
};

// Explicit placement of one axes over a block of grid cells.
struct Span {
  uint64_t row = 0, col = 0, rowspan = 1, colspan = 1;
};

struct FigureSpec {
  double width = 0, height = 0;
  uint64_t nrows = 1, ncols = 1;  // 0 counts as 1
  std::vector<CellBands> cells;   // row-major per grid cell, or one per span
  double outer_margin = 5.0;
  double hspace = 0, wspace = 0;
  double suptitle_h = 0, legend_w = 0;
  std::optional<std::vector<Span>> spans;
  std::optional<std::vector<double>> width_ratios;
  std::optional<std::vector<double>> height_ratios;
};

struct AxesLayout {
  Rect cell, plot, title, xlabel, ylabel, x_tick, y_tick, cbar;
};

struct Layout {
  std::vector<AxesLayout> axes;
  Rect suptitle;
  Rect legend;
};

// Places every axes and band of the figure in one pass. Never fails: negative sizes clamp to
// zero, bad ratios give equal tracks, missing cells get zero bands, spans clamp into the grid.
Layout solve(const FigureSpec& params);

}  // namespace veltrano::layout
