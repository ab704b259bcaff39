/*
 * Divides a length among n tracks after removing the n - 1 gaps, in proportion to the given ratios
 * or equally. It returns each track's size and its start offset from the first track.
 */
#include "layout/tracks.hpp"

#include <algorithm>
#include <cmath>

namespace veltrano::layout {

namespace {

// An empty span, a wrong count, or any zero, negative, NaN or infinite ratio rejects the whole
// set.
bool usable(std::optional<std::span<const double>> ratios, size_t n) {
  return ratios && ratios->size() == n &&
         std::all_of(ratios->begin(), ratios->end(),
                     [](double r) { return r > 0 && std::isfinite(r); });
}

}  // namespace

TrackSet tracks(size_t n, std::optional<std::span<const double>> ratios, double total,
                double gap) {
  std::vector<double> weights =
      usable(ratios, n) ? std::vector<double>(ratios->begin(), ratios->end())
                        : std::vector<double>(n, 1.0);
  double sum = 0;
  for (const double w : weights) sum += w;
  // Gaps are removed before dividing. For example, with total 310, gap 10 and ratios 1 and 2,
  // avail is 300, the sizes are 100 and 200, and the starts are 0 and 110.
  const double avail = std::max(total - static_cast<double>(n - 1) * gap, 0.0);

  TrackSet set{std::vector<double>(n), std::vector<double>(n)};
  for (size_t i = 0; i < n; ++i) {
    // `sum` is positive, because every weight is either a checked positive ratio or 1.
    set.sizes[i] = weights[i] * avail / sum;
    set.starts[i] = i == 0 ? 0.0 : set.starts[i - 1] + (set.sizes[i - 1] + gap);
  }
  return set;
}

}  // namespace veltrano::layout
