#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace veltrano::data {

struct ContourPoint {
  double x, y;
};

struct ContourLine {
  uint32_t level_index;
  bool closed;  // the last point joins the first; the first is not repeated
  std::vector<ContourPoint> points;
};

// Iso-lines of the row-major w x h field at each level (marching squares, in grid index
// coordinates), stitched into open and closed polylines; levels in the order given. Cells
// with a non-finite corner are skipped. ValueError when the field is shorter than w x h.
std::vector<ContourLine> contour_lines(std::span<const double> values, uint64_t w, uint64_t h,
                                       std::span<const double> levels);

}  // namespace veltrano::data
