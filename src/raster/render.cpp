#include "raster/render.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/error.hpp"
#include "core/path_rules.hpp"
#include "core/walk.hpp"
#include "parallel/pool.hpp"
#include "parallel/stop.hpp"
#include "raster/dense_lines.hpp"
#include "raster/glyphs.hpp"
#include "raster/images.hpp"
#include "raster/markers.hpp"
#include "raster/path.hpp"
#include "raster/render_index.hpp"

namespace veltrano::raster {

namespace {

constexpr uint64_t kMaxRasterBytes = 4'000'000'000;
constexpr uint32_t kMaxRowPixels = 536'870'911;  // width·4 must fit in 2^31 − 1 bytes
constexpr uint64_t kBandMinPixels = 250'000;
constexpr uint64_t kBandMinWork = 400'000;
constexpr uint32_t kBandRows = 32;

double usable_scale(double scale) { return std::isfinite(scale) && scale > 0 ? scale : 1.0; }

uint32_t pixel_extent(double points, double scale) {
  const double v = std::round(points * scale);
  if (!(v >= 1)) return 1;  // also NaN
  return v >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(v);
}

std::string format_size_error(uint32_t w, uint32_t h) {
  char text[160];
  std::snprintf(text, sizeof text,
                "raster would be %u x %u px (%.1f GB, limit 4 GB); reduce the figure size or "
                "the dpi",
                w, h, double(w) * double(h) * 4 / 1e9);
  return text;
}

// Saturating u64 arithmetic over non-negative doubles.
uint64_t saturate(double v) {
  if (!(v > 0)) return 0;
  return v >= 18446744073709551615.0 ? std::numeric_limits<uint64_t>::max()
                                     : static_cast<uint64_t>(v);
}

uint64_t add_saturating(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                      : a + b;
}

double at_least_one(double v) { return v > 1 ? v : 1; }

double height_of(const DeviceBox& b) { return b.y1 > b.y0 ? b.y1 - b.y0 : 0; }
double width_of(const DeviceBox& b) { return b.x1 > b.x0 ? b.x1 - b.x0 : 0; }

bool misses_rows(const DeviceBox& b, double margin, const Canvas& canvas) {
  return b.y1 + margin < double(canvas.top) || b.y0 - margin > double(canvas.bottom);
}

// The part of a path whose stroke can reach the canvas rows. Open subpaths keep each element
// that comes within `margin` of the rows together with its neighbours on both sides, so
// every join near the rows is built from the same two elements as in the whole stroke;
// each kept run starts with a move to where it begins. Closed subpaths stay whole (their
// closing join joins both ends). Where runs are cut, the caps and the outline along the
// neighbour elements lie beyond the stroke's reach of the rows, so the rows receive
// exactly the pixels of the whole stroke while each band strokes only its neighbourhood
// of a long line.
core::Path stroke_part_near_rows(const core::Path& path, const Transform& t, double margin,
                                 const Canvas& canvas) {
  core::Path near;
  std::vector<uint8_t> close_by;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = i + 1;
    while (j < path.size() && path[j].kind != core::SegKind::MoveTo) ++j;
    const auto subpath = std::span(path).subspan(i, j - i);
    i = j;
    const bool closed = std::any_of(subpath.begin(), subpath.end(), [](const core::PathSeg& s) {
      return s.kind == core::SegKind::Close;
    });
    if (closed || subpath.front().kind != core::SegKind::MoveTo) {
      near.insert(near.end(), subpath.begin(), subpath.end());
      continue;
    }
    const auto elements = subpath.subspan(1);
    close_by.assign(elements.size(), 0);
    core::Point start = subpath.front().pts[0];
    for (size_t k = 0; k < elements.size(); ++k) {
      const int n = core::point_count(elements[k].kind);
      DeviceBox b;
      double x = start.x, y = start.y;
      t.transform(&x, &y);
      b.add(x, y);
      for (int p = 0; p < n; ++p) {
        x = elements[k].pts[p].x, y = elements[k].pts[p].y;
        t.transform(&x, &y);
        b.add(x, y);
      }
      close_by[k] = !misses_rows(b, margin, canvas);
      start = elements[k].pts[n - 1];
    }
    start = subpath.front().pts[0];
    bool in_run = false;
    for (size_t k = 0; k < elements.size(); ++k) {
      const bool keep = close_by[k] || (k > 0 && close_by[k - 1]) ||
                        (k + 1 < elements.size() && close_by[k + 1]);
      if (keep) {
        if (!in_run) near.push_back(core::PathSeg::move_to(start));
        near.push_back(elements[k]);
      }
      in_run = keep;
      start = elements[k].pts[core::point_count(elements[k].kind) - 1];
    }
  }
  return near;
}

bool has_solid_stroke(const core::PathNode& node) {
  return node.stroke && (!node.stroke->dash || !dash_is_usable(*node.stroke->dash));
}

// Strokes a dense line may be thinned for: solid, and not mitred (a miter's length follows
// the angle of its turn, which the thinned line changes).
bool thinnable_stroke(const core::PathNode& node) {
  return has_solid_stroke(node) && node.stroke->join != core::LineJoin::Miter;
}

// The vertices a solid stroke is drawn from: the thinned dense line of the cache, or of
// `thinned` without a cache; null when the stroke takes the whole path.
const core::Path* dense_line(const core::PathNode& node, const Transform& t,
                             const RenderCache* cache, std::optional<core::Path>& thinned) {
  if (!thinnable_stroke(node)) return nullptr;
  if (cache) {
    const auto it = cache->dense_lines.find(&node);
    return it != cache->dense_lines.end() ? it->second.get() : nullptr;
  }
  thinned = thin_dense_polyline(node.path, t);
  return thinned ? &*thinned : nullptr;
}

void render_path(const Canvas& canvas, const core::PathNode& node, const Transform& t,
                 const Mask* mask, const RenderCache* cache) {
  if (!node.fill && !node.stroke) return;
  std::optional<agg::path_storage> whole;
  if (node.fill) {
    whole = build_path(node.path);
    if (!whole) return;
    fill_path(canvas, *whole, *node.fill, node.fill_rule, t, mask);
  }
  if (!node.stroke) return;
  std::optional<core::Path> thinned;
  const core::Path* line = dense_line(node, t, cache, thinned);
  if (!line) line = &node.path;
  // Dashes depend on the length before them, so only solid strokes are cut to the rows.
  const double margin = stroke_reach(node.stroke, t);
  if (has_solid_stroke(node) && std::isfinite(margin) && core::path_is_finite(*line)) {
    auto near = build_path(stroke_part_near_rows(*line, t, margin, canvas));
    if (near) stroke_path(canvas, *near, *node.stroke, t, mask);
    return;
  }
  if (!whole) whole = build_path(node.path);
  if (whole) stroke_path(canvas, *whole, *node.stroke, t, mask);
}

void draw_nodes(const Canvas& canvas, const RenderIndex& index, size_t begin, size_t end,
                const Mask* mask, const RenderCache* cache);

// The pixels of the canvas that the box holds, or none.
std::optional<Canvas> part_within(const Canvas& canvas, const DeviceBox& box) {
  if (canvas.rasterization.cull_nothing) return canvas;
  if (box.misses(canvas)) return std::nullopt;
  auto clamp = [](double v, uint32_t lo, uint32_t hi) {
    return v <= lo ? lo : v >= hi ? hi : static_cast<uint32_t>(v);
  };
  const uint32_t x0 = clamp(std::floor(box.x0), canvas.left, canvas.end_column());
  const uint32_t x1 = clamp(std::floor(box.x1) + 1, canvas.left, canvas.end_column());
  const uint32_t y0 = clamp(std::floor(box.y0), canvas.top, canvas.bottom);
  const uint32_t y1 = clamp(std::floor(box.y1) + 1, canvas.top, canvas.bottom);
  if (x0 >= x1 || y0 >= y1) return std::nullopt;
  return canvas.part(x0, y0, x1, y1);
}

void render_group(const Canvas& canvas, const RenderIndex& index, const IndexedNode& at,
                  const Mask* outer_mask, const RenderCache* cache) {
  const auto& group = std::get<core::Group>(at.node->payload);
  // Fully transparent groups leave the target as it is.
  if (at.opacity <= 0) return;
  const Transform& t = at.transform;
  const size_t first = size_t(&at - index.nodes().data()) + 1;
  // The children draw nothing outside the group's box, so its clip mask and opacity layer
  // cover only that part of the canvas.
  const std::optional<Canvas> area = part_within(canvas, at.box);
  if (!area) return;

  std::optional<Mask> clip;
  if (group.clip) {
    if (auto path = build_path(group.clip->path)) {
      clip = clip_mask(*area, *path, group.clip->fill_rule, t, outer_mask);
    }
  }
  const Mask* mask = clip ? &*clip : outer_mask;

  if (at.opacity < 1) {
    std::vector<uint8_t> pixels(size_t{area->columns()} * 4 * area->rows(), 0);
    Canvas layer = *area;
    layer.pixels = pixels.data();
    layer.row_bytes = 0;
    draw_nodes(layer, index, first, at.end, mask, cache);
    blend_layer(*area, layer, at.opacity);
  } else {
    draw_nodes(*area, index, first, at.end, mask, cache);
  }
}

// Every node but a group. Out of line: groups nest thousands deep, and their recursion
// through draw_nodes must keep a small frame.
[[gnu::noinline]] void draw_leaf(const Canvas& canvas, const RenderIndex& index,
                                 const IndexedNode& at, const Mask* mask,
                                 const RenderCache* cache) {
  const core::Node& node = *at.node;
  switch (node.kind()) {
    case core::NodeKind::Path:
      render_path(canvas, std::get<core::PathNode>(node.payload), at.transform, mask, cache);
      break;
    case core::NodeKind::Image:
      render_image(canvas, std::get<core::ImageNode>(node.payload), at.transform, mask, cache);
      break;
    case core::NodeKind::Text:
      draw_glyphs(canvas, index.glyphs(at), std::get<core::TextNode>(node.payload).color,
                  at.transform, mask);
      break;
    case core::NodeKind::Markers:
      render_markers(canvas, std::get<core::MarkersNode>(node.payload), at.transform, mask,
                     cache);
      break;
    case core::NodeKind::Group:
      break;
  }
}

// Draws the nodes [begin, end) of the index that can reach the canvas, in order.
void draw_nodes(const Canvas& canvas, const RenderIndex& index, size_t begin, size_t end,
                const Mask* mask, const RenderCache* cache) {
  const auto nodes = index.nodes();
  for (size_t i = begin; i < end; i = nodes[i].end) {
    parallel::checkpoint();
    const IndexedNode& at = nodes[i];
    if (at.box.misses(canvas)) continue;
    if (at.node->kind() == core::NodeKind::Group) {
      render_group(canvas, index, at, mask, cache);
    } else {
      draw_leaf(canvas, index, at, mask, cache);
    }
  }
}

uint64_t work_of(const core::PathNode& node, const Transform& t) {
  return saturate(double(node.path.size()) * at_least_one(height_of(point_bounds(node.path, t))));
}

uint64_t work_of(const core::TextNode& node, const Transform& t) {
  uint64_t work = 0;
  for (const core::GlyphRun& run : node.runs) {
    const double glyph = at_least_one(double(run.size) * std::abs(t.sy));
    work = add_saturating(work, saturate(double(run.glyphs.size()) * glyph));
  }
  return work;
}

uint64_t work_of(const core::ImageNode& node, const Transform& t) {
  DeviceBox b;
  for (auto [x, y] : {std::pair{node.x0, node.y0}, {node.x1, node.y0}, {node.x1, node.y1},
                      {node.x0, node.y1}}) {
    t.transform(&x, &y);
    b.add(x, y);
  }
  return saturate(width_of(b) * height_of(b) / 32);
}

uint64_t work_of(const core::MarkersNode& node, const Transform& t) {
  const DeviceBox b = point_bounds(node.marker, t);
  return saturate(double(node.positions.size()) * at_least_one(width_of(b)) *
                  at_least_one(height_of(b)));
}

// Sums the cost estimates of the leaves.
class WorkEstimate final : public core::SceneVisitor {
 public:
  uint64_t work = 0;

  void leaf(const core::Node& node, const core::Affine& transform) override {
    core::draw_payload(node, transform, [this](const auto& payload, const core::Affine& t) {
      work = add_saturating(work, work_of(payload, to_transform(t)));
    });
  }
};

// Prepares what the bands of a render share for every leaf that has some.
class CacheBuilder final : public core::SceneVisitor {
 public:
  CacheBuilder(Rasterization rasterization, RenderCache& cache)
      : rasterization_(rasterization), cache_(cache) {}

  void leaf(const core::Node& node, const core::Affine& affine) override {
    const Transform transform = to_transform(affine);
    if (const auto* path = std::get_if<core::PathNode>(&node.payload)) {
      if (!thinnable_stroke(*path)) return;
      if (auto line = thin_dense_polyline(path->path, transform)) {
        cache_.dense_lines[path] = std::make_shared<const core::Path>(std::move(*line));
      }
    } else if (const auto* image = std::get_if<core::ImageNode>(&node.payload)) {
      const PixelSize size = image_target_size(*image, transform);
      if (auto pixmap = image_pixmap(image->image, size.width, size.height)) {
        cache_.images[ImageKey{image->image.rgba.get(), size.width, size.height}] =
            std::make_shared<const Pixmap>(std::move(*pixmap));
      }
    } else if (const auto* markers = std::get_if<core::MarkersNode>(&node.payload)) {
      if (auto tiles = stamp_tiles_of(*markers, transform, rasterization_)) {
        cache_.stamps[markers] = std::make_shared<const StampTiles>(std::move(*tiles));
      }
    }
  }

 private:
  Rasterization rasterization_;
  RenderCache& cache_;
};

}  // namespace

uint64_t scene_work(std::span<const core::Node> nodes, const core::Affine& page) {
  WorkEstimate estimate;
  core::walk(nodes, page, estimate);
  return estimate.work;
}

void build_render_cache(std::span<const core::Node> nodes, const core::Affine& page,
                        Rasterization rasterization, RenderCache& cache) {
  CacheBuilder builder(rasterization, cache);
  core::walk(nodes, page, builder);
}

PixelSize image_target_size(const core::ImageNode& node, const Transform& t) {
  const core::ImageData& image = node.image;
  const double dx = node.x1 - node.x0, dy = node.y1 - node.y0;
  double p = std::hypot(t.sx * dx, t.shy * dx);
  double o = std::hypot(t.shx * dy, t.sy * dy);
  // Strong enlargements are left to the final nearest-neighbour draw: crisp native pixels.
  if (p > 8.0 * image.width) p = image.width;
  if (o > 8.0 * image.height) o = image.height;
  if (image.width == 0 || image.height == 0 || !(std::isfinite(p) && p > 0) ||
      !(std::isfinite(o) && o > 0)) {
    return {image.width, image.height};
  }
  double w = std::max(std::round(p), 1.0), h = std::max(std::round(o), 1.0);
  if (w * h > core::max_embedded_pixels) {
    const double k = std::sqrt(core::max_embedded_pixels / (w * h));
    w = std::max(std::round(w * k), 1.0);
    h = std::max(std::round(h * k), 1.0);
  }
  return {static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
}

PixelSize raster_size(const core::Scene& scene, double scale) {
  scale = usable_scale(scale);
  const uint32_t w = pixel_extent(scene.width, scale);
  const uint32_t h = pixel_extent(scene.height, scale);
  if (uint64_t{w} > kMaxRasterBytes / 4 / h) throw Error(format_size_error(w, h));
  if (w > kMaxRowPixels) {
    throw Error("cannot allocate a " + std::to_string(w) + " x " + std::to_string(h) +
                " px raster");
  }
  return {w, h};
}

Pixmap render_pixmap(const core::Scene& scene, bool transparent, double scale,
                     Banding banding, Rasterization rasterization) {
  scale = usable_scale(scale);
  const auto [w, h] = raster_size(scene, scale);
  const uint8_t page_byte = transparent ? 0 : 255;
  Pixmap pixmap{w, h, PixelBytes(size_t{w} * h * 4)};
  const core::Affine page{scale, 0, 0, scale, 0, 0};

  uint32_t bands = 1;
  if (banding == Banding::Always ||
      (banding == Banding::Automatic && uint64_t{w} * h >= kBandMinPixels && h > kBandRows &&
       scene_work(scene.nodes, page) >= kBandMinWork)) {
    bands = (h + kBandRows - 1) / kBandRows;
  }
  const uint32_t rows = (h + bands - 1) / bands;

  const RenderIndex index(scene.nodes, page);
  auto draw_rows = [&](uint32_t top, uint32_t bottom, const RenderCache* cache) {
    // The band paints its own page first (the raster is allocated unset).
    uint8_t* rows_first = pixmap.data.data() + size_t{top} * pixmap.stride();
    std::fill(rows_first, rows_first + size_t{bottom - top} * pixmap.stride(), page_byte);
    Canvas canvas{rows_first, w, h, top, bottom};
    canvas.rasterization = rasterization;
    draw_nodes(canvas, index, 0, index.nodes().size(), nullptr, cache);
  };
  if (bands == 1) {
    draw_rows(0, h, nullptr);
  } else {
    RenderCache cache;
    build_render_cache(scene.nodes, page, rasterization, cache);
    parallel::for_ranges(bands, 1, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        const uint32_t top = uint32_t(i) * rows;
        if (top < h) draw_rows(top, std::min(top + rows, h), &cache);
      }
    });
  }
  return pixmap;
}

}  // namespace veltrano::raster
