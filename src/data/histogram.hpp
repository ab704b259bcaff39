#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "data/ranges.hpp"

namespace veltrano::data {

struct Histogram {
  std::vector<double> edges;   // bins + 1
  std::vector<double> counts;  // bins, or densities
};

// Equal-width 1-D histogram over `range` (or the finite extent of the values, or (0, 1)). The
// last bin includes its right edge; values outside the range and non-finite values are
// skipped. With `density` the counts are divided by bin width times the counted total.
Histogram histogram(std::span<const double> values, uint64_t bins,
                    std::optional<std::pair<double, double>> range, bool density);

// The same with the finite extent of `values` (as data_range gives it) already known.
Histogram histogram(std::span<const double> values, const std::optional<Extent>& finite_extent,
                    uint64_t bins, std::optional<std::pair<double, double>> range, bool density);

struct Bounds2d {
  double xlo, xhi, ylo, yhi;
};

// Counts of the finite points inside the closed box on an nx x ny grid, flat at iy * nx + ix.
// ValueError for zero bins, MemoryError past 4e9 bytes.
std::vector<double> hist2d(std::span<const double> xs, std::span<const double> ys, uint64_t nx,
                           uint64_t ny, const Bounds2d& box);

}  // namespace veltrano::data
