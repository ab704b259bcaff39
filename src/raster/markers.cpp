/*
 * Draws a markers node, one outline at many positions, either as a path fill and stroke per
 * position or by stamping pre-rendered tiles. Stamping builds 64 tiles of the marker under the
 * transform's linear part, each shifted by an eighth-pixel phase in x and y, then gives each
 * position the tile whose phase matches its fractional device position and blends it at a whole
 * pixel. node_tiles also records each position's top tile row, so stamp_markers can reject
 * positions outside a band before placing them. render_markers takes tiles from the cache when one
 * is given, and draws paths when no tiles exist.
 */
#include "raster/markers.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "parallel/pool.hpp"
#include "raster/path.hpp"
#include "raster/tile_blend.hpp"

namespace veltrano::raster {

namespace {

// Phases per axis: tiles are drawn at offsets of 0/8 to 7/8 pixel in x and y, 8 × 8 = 64 tiles.
constexpr int kPhases = 8;
// Paint for colored markers: an opaque white tile carries only coverage, which blit_tile recolors
// per position.
constexpr core::Color kOpaqueWhite{255, 255, 255, 255};

// The linear part of a transform: the tiles are placed by integer offsets instead.
Transform linear_part(const Transform& t) { return Transform(t.sx, t.shy, t.shx, t.sy, 0, 0); }

// The explicit zero matters: PixelBytes leaves bytes made without a value unset, and the tiles are
// drawn over a transparent start.
Pixmap zeroed_tile(uint32_t w, uint32_t h) {
  return Pixmap{w, h, PixelBytes(size_t{w} * h * 4, 0)};
}

struct TileBox {
  double left = 0, top = 0;
  uint32_t width = 0, height = 0;
};

// The device box of the marker under the linear part, widened by 1.5 pixels for the
// anti-aliased edge, or none when it is empty, not finite or larger than a tile may be.
std::optional<TileBox> tile_box(agg::path_storage& marker, const Transform& linear) {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  double x = 0, y = 0;
  marker.rewind(0);
  for (unsigned cmd; !agg::is_stop(cmd = marker.vertex(&x, &y));) {
    if (!agg::is_vertex(cmd)) continue;
    linear.transform(&x, &y);
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  // Example: x0 = -3.2 and x1 = 3.2 give left = floor(-4.7) = -5 and w = ceil(4.7) - (-5) = 10
  // pixels.
  const double left = std::floor(x0 - 1.5), top = std::floor(y0 - 1.5);
  const double w = std::ceil(x1 + 1.5) - left, h = std::ceil(y1 + 1.5) - top;
  // The negated test also rejects NaN sizes from non-finite points and the inverted box of a path
  // with no vertices.
  if (!(w >= 1 && w <= kMaxTileSide && h >= 1 && h <= kMaxTileSide)) return std::nullopt;
  return TileBox{left, top, static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
}

// Device position → tile phase and top-left pixel, in single precision.
struct Placement {
  int phase = 0;
  int64_t x = 0, y = 0;
};

// Beyond this a tile cannot touch any raster, and integer conversion must stay defined.
constexpr float kFarAway = 1e9f;

std::optional<Placement> place(float dx, float dy, const StampTiles& tiles) {
  if (!(std::abs(dx) < kFarAway && std::abs(dy) < kFarAway)) return std::nullopt;
  const auto phase = [](float v) {
    // The fraction is rounded to the nearest eighth; a fraction near 1 rounds to 8 and wraps to
    // phase 0, and the rounding below then moves the tile one pixel on.
    return static_cast<int>(std::round(kPhases * (v - std::floor(v)))) % kPhases;
  };
  const int gx = phase(dx), gy = phase(dy);
  // Example with origin_x = 5: dx = 10.93 has phase 7 and x = round(10.93 - 5 - 0.875) = 5; dx =
  // 10.97 has phase 0 and x = round(5.97) = 6.
  return Placement{gx + kPhases * gy,
                   static_cast<int64_t>(std::round(dx - tiles.origin_x - gx / 8.0f)),
                   static_cast<int64_t>(std::round(dy - tiles.origin_y - gy / 8.0f))};
}

// Where the tile of position p goes, in single precision as the tiles were made.
std::optional<Placement> place_position(const core::Point& p, const Transform& t,
                                        const StampTiles& tiles) {
  const auto dx = static_cast<float>(t.sx * p.x + t.shx * p.y + t.tx);
  const auto dy = static_cast<float>(t.shy * p.x + t.sy * p.y + t.ty);
  return place(dx, dy, tiles);
}

void stamp_markers(const Canvas& canvas, const core::MarkersNode& node, const StampTiles& tiles,
                   const Transform& t, const Mask* mask) {
  const std::vector<core::Color>* colors = node.colors ? &*node.colors : nullptr;
  // A tile whose top row is at or above canvas.top - tile_h ends above the band; one starting at
  // canvas.bottom or lower lies below it.
  const int64_t first_row = int64_t{canvas.top} - tiles.tile_h, end_row = canvas.bottom;
  for (size_t i = 0; i < tiles.tile_rows.size(); ++i) {
    if (colors && i >= colors->size()) break;
    // Every band sees every position: the tile's row, found once per render, decides first.
    const int32_t row = tiles.tile_rows[i];
    // kNoRow (INT32_MIN) always fails this test, so positions placed nowhere are skipped before
    // place_position runs.
    if (row <= first_row || row >= end_row) continue;
    const auto at = place_position(node.positions[i], t, tiles);
    std::optional<core::Color> color;
    if (colors) color = (*colors)[i];
    // The fill tile takes the position's color; the stroke tile is blitted uncolored and keeps the
    // paint it was drawn with.
    blit_tile(canvas, tiles.fill[size_t(at->phase)], at->x, at->y, mask, color);
    // The stroke vector is empty or holds all 64 phases, so the same phase index serves both.
    if (!tiles.stroke.empty()) {
      blit_tile(canvas, tiles.stroke[size_t(at->phase)], at->x, at->y, mask, std::nullopt);
    }
  }
}

void draw_marker_paths(const Canvas& canvas, const core::MarkersNode& node,
                       agg::path_storage& marker, const Transform& t, const Mask* mask) {
  for (size_t i = 0; i < node.positions.size(); ++i) {
    const core::Point p = node.positions[i];
    Transform at = t;
    // Premultiplying applies the translation first, moving the marker to p in node coordinates
    // before t maps it to the device.
    at.premultiply(agg::trans_affine_translation(p.x, p.y));
    std::optional<core::Color> fill = node.fill;
    if (node.colors) {
      if (i >= node.colors->size()) break;
      fill = (*node.colors)[i];
    }
    if (fill) fill_path(canvas, marker, *fill, node.fill_rule, at, mask);
    if (node.stroke) stroke_path(canvas, marker, *node.stroke, at, mask);
  }
}

}  // namespace

std::optional<StampTiles> build_stamp_tiles(agg::path_storage& marker,
                                            std::optional<core::Color> fill,
                                            const core::Stroke* stroke, core::FillRule rule,
                                            bool colored, const Transform& transform,
                                            Rasterization rasterization) {
  // Tiles are built under the linear part only; each position's translation is applied when its
  // tile is placed, so one set serves every position.
  const Transform linear = linear_part(transform);
  const auto box = tile_box(marker, linear);
  if (!box) return std::nullopt;
  StampTiles tiles;
  tiles.tile_w = box->width;
  tiles.tile_h = box->height;
  tiles.origin_x = static_cast<float>(-box->left);
  tiles.origin_y = static_cast<float>(-box->top);
  const std::optional<core::Color> paint = colored ? kOpaqueWhite : fill;
  // A colored marker's stroke needs tiles of its own, otherwise recoloring the fill tile would
  // repaint the stroke as well.
  const bool separate_stroke = colored && stroke != nullptr;
  struct PhaseTiles {
    Pixmap fill;
    std::optional<Pixmap> stroke;
  };
  // The 64 phases are drawn on the pool, each with its own copy of the marker (a path keeps
  // its read position).
  std::vector<PhaseTiles> phases = parallel::map_collect(kPhases * kPhases, [&](size_t i) {
    // Index i splits into x phase p and y phase q, matching the tile index p + 8q that place
    // computes.
    const int p = int(i) % kPhases, q = int(i) / kPhases;
    agg::path_storage outline = marker;
    Transform at = linear;
    // The shift by p/8 and q/8 plus -left and -top puts the phase-0 box at the tile's top-left
    // pixel.
    at *= agg::trans_affine_translation(p / 8.0 - box->left, q / 8.0 - box->top);
    PhaseTiles drawn{zeroed_tile(box->width, box->height), std::nullopt};
    const Canvas canvas = Canvas::of(drawn.fill, rasterization);
    if (paint) fill_path(canvas, outline, *paint, rule, at, nullptr);
    if (stroke != nullptr) {
      if (separate_stroke) {
        drawn.stroke = zeroed_tile(box->width, box->height);
        stroke_path(Canvas::of(*drawn.stroke, rasterization), outline, *stroke, at, nullptr);
      } else {
        stroke_path(canvas, outline, *stroke, at, nullptr);
      }
    }
    return drawn;
  });
  tiles.fill.reserve(phases.size());
  if (separate_stroke) tiles.stroke.reserve(phases.size());
  for (PhaseTiles& drawn : phases) {
    tiles.fill.push_back(std::move(drawn.fill));
    if (drawn.stroke) tiles.stroke.push_back(std::move(*drawn.stroke));
  }
  return tiles;
}

void blit_tile(const Canvas& target, const Pixmap& tile, int64_t x, int64_t y, const Mask* mask,
               std::optional<core::Color> color) {
  // The tile's rectangle is cut to the band; example: a 10-row tile at y = 95 on a band of rows 90
  // to 99 blends rows 95 to 99.
  const int64_t row_begin = std::max<int64_t>(y, target.top);
  const int64_t row_end = std::min<int64_t>(y + tile.height, target.bottom);
  const int64_t col_begin = std::max<int64_t>(x, target.left);
  const int64_t col_end = std::min<int64_t>(x + tile.width, target.end_column());
  if (row_begin >= row_end || col_begin >= col_end) return;
  const uint8_t* tile_first = tile.data.data() + size_t(row_begin - y) * tile.stride() + size_t(col_begin - x) * 4;
  const PixelRows mask_rows{mask ? mask->at(uint32_t(col_begin), uint32_t(row_begin)) : nullptr,
                            mask ? mask->width : 0};
  blend_tile({tile_first, tile.stride()}, mask_rows, target.at(uint32_t(col_begin), uint32_t(row_begin)),
             target.stride(), size_t(row_end - row_begin), size_t(col_end - col_begin),
             color ? &*color : nullptr);
}

namespace {

std::optional<StampTiles> node_tiles(const core::MarkersNode& node, agg::path_storage& marker,
                                     const Transform& transform, Rasterization rasterization) {
  auto tiles = build_stamp_tiles(marker, node.fill, node.stroke ? &*node.stroke : nullptr,
                                 node.fill_rule, node.colors.has_value(), transform, rasterization);
  if (!tiles) return tiles;
  tiles->tile_rows.reserve(node.positions.size());
  for (const core::Point& p : node.positions) {
    // Placed tiles lie within 1e9 + 96 rows of the page: every row fits.
    const auto at = place_position(p, transform, *tiles);
    // Rows are found once here so each band can test every position cheaply in stamp_markers.
    tiles->tile_rows.push_back(at ? static_cast<int32_t>(at->y) : StampTiles::kNoRow);
  }
  return tiles;
}

}  // namespace

std::optional<StampTiles> stamp_tiles_of(const core::MarkersNode& node,
                                         const Transform& transform,
                                         Rasterization rasterization) {
  if (node.positions.size() < kMinStampedMarkers) return std::nullopt;
  auto marker = build_path(node.marker);
  if (!marker) return std::nullopt;
  return node_tiles(node, *marker, transform, rasterization);
}

void render_markers(const Canvas& canvas, const core::MarkersNode& node,
                    const Transform& transform, const Mask* mask, const RenderCache* cache) {
  auto marker = build_path(node.marker);
  if (!marker) return;
  if (node.positions.size() >= kMinStampedMarkers) {
    const StampTiles* tiles = nullptr;
    std::optional<StampTiles> built;
    if (cache) {
      // With a cache, tiles are only looked up: a node missing from it is drawn as paths, not
      // built here.
      if (auto it = cache->stamps.find(&node); it != cache->stamps.end()) tiles = it->second.get();
    } else {
      built = node_tiles(node, *marker, transform, canvas.rasterization);
      if (built) tiles = &*built;
    }
    if (tiles) {
      stamp_markers(canvas, node, *tiles, transform, mask);
      return;
    }
  }
  draw_marker_paths(canvas, node, *marker, transform, mask);
}

}  // namespace veltrano::raster
