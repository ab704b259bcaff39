#pragma once

#include <optional>
#include <span>
#include <vector>

namespace veltrano::layout {

// The sizes and start offsets of n tracks (rows or columns) laid along one axis.
struct TrackSet {
  std::vector<double> sizes;
  std::vector<double> starts;
};

// Divides `total` minus the n - 1 gaps between neighbours in proportion to `ratios`. Ratios are
// used only when there are exactly n of them, all positive and finite; otherwise the tracks
// are equal. n must be at least 1.
TrackSet tracks(size_t n, std::optional<std::span<const double>> ratios, double total, double gap);

}  // namespace veltrano::layout
