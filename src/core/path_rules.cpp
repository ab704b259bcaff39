/*
 * Checks that every meaningful point of a path stays finite once narrowed to float; 1e39, for
 * example, overflows and fails.
 */
#include "core/path_rules.hpp"

namespace veltrano::core {

bool path_is_finite(std::span<const PathSeg> segments) {
  for (const PathSeg& seg : segments) {
    // Close segments carry no points and always pass.
    for (int i = 0; i < point_count(seg.kind); ++i) {
      if (!std::isfinite(static_cast<float>(seg.pts[i].x)) ||
          !std::isfinite(static_cast<float>(seg.pts[i].y))) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace veltrano::core
