#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/scene.hpp"

namespace veltrano::core {

// The weights that map one axis of a source grid onto one axis of a destination grid; the taps
// of destination index d are taps[offsets[d] .. offsets[d + 1]].
struct AxisTaps {
  struct Tap {
    uint32_t source = 0;
    float weight = 0;
  };
  std::vector<size_t> offsets;  // destination length + 1 entries
  std::vector<Tap> taps;

  // Box (area-average) filter: each destination pixel averages the source pixels its footprint
  // overlaps, weighted by the overlap. A source length of 0 gives every destination no taps.
  static AxisTaps box_filter(uint32_t source_len, uint32_t dest_len);

  std::span<const Tap> of(size_t d) const {
    return std::span<const Tap>(taps).subspan(offsets[d], offsets[d + 1] - offsets[d]);
  }
  size_t size() const { return offsets.empty() ? 0 : offsets.size() - 1; }
};

}  // namespace veltrano::core
