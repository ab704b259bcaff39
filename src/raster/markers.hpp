#pragma once

// Markers nodes: one outline drawn at many positions. Numerous markers are stamped from
// tiles pre-rendered at 64 sub-pixel phases; a few are drawn as paths.

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include <agg_path_storage.h>

#include "core/scene.hpp"
#include "raster/canvas.hpp"
#include "raster/draw.hpp"
#include "raster/pixmap.hpp"
#include "raster/render_cache.hpp"

namespace veltrano::raster {

// Below this many positions a node is drawn as paths: tile set-up would cost more.
inline constexpr size_t kMinStampedMarkers = 64;
inline constexpr uint32_t kMaxTileSide = 96;

// The stamps of one markers node under one device transform. Tile index = x phase +
// 8 × y phase, phases in eighths of a pixel.
struct StampTiles {
  std::vector<Pixmap> fill;    // 64 tiles: the fill, and for uncolored markers the stroke over it
  std::vector<Pixmap> stroke;  // 64 tiles of the stroke alone (colored markers with a stroke), or none
  float origin_x = 0, origin_y = 0;  // from a tile's top-left pixel to the centre at phase 0
  uint32_t tile_w = 0, tile_h = 0;
  // For the tiles of a node: the top row of every position's tile (kNoRow where it is placed
  // nowhere), so that each band finds the tiles reaching its rows without placing them all.
  std::vector<int32_t> tile_rows;
  static constexpr int32_t kNoRow = INT32_MIN;
};

// Colored tiles hold pure coverage (opaque white), recolored per position when blitted.
// None when the marker's device box with its 1.5-pixel margin does not fit 96 × 96 pixels.
std::optional<StampTiles> build_stamp_tiles(agg::path_storage& marker,
                                            std::optional<core::Color> fill,
                                            const core::Stroke* stroke, core::FillRule rule,
                                            bool colored, const Transform& transform,
                                            Rasterization rasterization = {});

// Integer source-over of a premultiplied tile with its top-left pixel at (x, y), clipped to
// the canvas rows, through the mask, optionally recolored by a straight-alpha color.
void blit_tile(const Canvas& target, const Pixmap& tile, int64_t x, int64_t y, const Mask* mask,
               std::optional<core::Color> color);

// The stamps a render shares between its bands: for nodes of at least 64 positions whose
// marker path can be built and fits a tile.
std::optional<StampTiles> stamp_tiles_of(const core::MarkersNode& node, const Transform& transform,
                                         Rasterization rasterization);

void render_markers(const Canvas& canvas, const core::MarkersNode& node,
                    const Transform& transform, const Mask* mask, const RenderCache* cache);

}  // namespace veltrano::raster
