#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "core/scene.hpp"
#include "raster/pixmap.hpp"

namespace veltrano::raster {

// Pre-rendered sub-pixel stamps of one markers node; defined with the marker drawing.
struct StampTiles;

// An image resampled to a device size, named by the identity of its pixel buffer.
struct ImageKey {
  const void* pixels = nullptr;
  uint32_t width = 0, height = 0;
  friend bool operator==(const ImageKey&, const ImageKey&) = default;
};

// Hashes keyed by addresses, mixed with a per-render random seed.
struct SeededHash {
  uint64_t seed = 0;
  size_t operator()(const ImageKey& k) const;
  size_t operator()(const void* p) const;
};

// What every band of one render shares read-only: resampled images, marker stamps and
// thinned dense lines of the whole tree, built before the first band starts. Keys are
// addresses inside the scene, so a cache is only valid while the scene is borrowed and
// unchanged.
struct RenderCache {
  RenderCache();
  std::unordered_map<ImageKey, std::shared_ptr<const Pixmap>, SeededHash> images;
  std::unordered_map<const core::MarkersNode*, std::shared_ptr<const StampTiles>, SeededHash>
      stamps;
  std::unordered_map<const core::PathNode*, std::shared_ptr<const core::Path>, SeededHash>
      dense_lines;
};

}  // namespace veltrano::raster
