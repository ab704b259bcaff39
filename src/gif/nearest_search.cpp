/*
 * Keeps the colours in green order with their original indices, so a query binary-searches its
 * green and widens outwards only while a closer colour is still possible.
 */
#include "gif/nearest_search.hpp"

#include <algorithm>
#include <limits>

namespace veltrano::gif {

NearestSearch::NearestSearch(const std::vector<float>& r, const std::vector<float>& g,
                             const std::vector<float>& b) {
  std::vector<uint16_t> order(g.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint16_t>(i);
  // A stable sort keeps colours of equal green in rising index order, and index_ maps each sorted
  // slot back to the caller's index.
  std::stable_sort(order.begin(), order.end(), [&](uint16_t x, uint16_t y) { return g[x] < g[y]; });
  for (const uint16_t i : order) {
    r_.push_back(r[i]);
    g_.push_back(g[i]);
    b_.push_back(b[i]);
    index_.push_back(i);
  }
}

std::pair<uint16_t, float> NearestSearch::find(float r, float g, float b) const {
  const size_t n = g_.size();
  // Slot up holds the first green not below the query's, and down walks from the slot before it.
  size_t up = static_cast<size_t>(std::lower_bound(g_.begin(), g_.end(), g) - g_.begin());
  size_t down = up;
  float best = std::numeric_limits<float>::infinity();
  uint16_t best_index = 0;
  auto visit = [&](size_t slot) {
    const float dr = r_[slot] - r, dg = g_[slot] - g, db = b_[slot] - b;
    const float d = dr * dr + dg * dg + db * db;
    // Slots follow green order rather than index order, so ties need the explicit index
    // comparison.
    if (d < best || (d == best && index_[slot] < best_index)) best = d, best_index = index_[slot];
  };
  // A side stops once its green difference alone exceeds the best distance found; equal
  // distances are still visited so that ties resolve to the lowest index.
  bool go_up = up < n, go_down = down > 0;
  while (go_up || go_down) {
    if (go_up) {
      const float dg = g_[up] - g;
      go_up = dg * dg <= best;
      if (go_up) visit(up), go_up = ++up < n;
    }
    if (go_down) {
      const float dg = g - g_[down - 1];
      go_down = dg * dg <= best;
      if (go_down) visit(--down), go_down = down > 0;
    }
  }
  // With no colours, best stays infinity and the index stays 0.
  return {best_index, best};
}

}  // namespace veltrano::gif
