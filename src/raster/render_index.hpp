#pragma once

// What every band of a render needs to skip the work it cannot use, computed once per render
// (banded or not): each node's accumulated transform and the device box of every pixel it
// can touch, and the placed outline of every glyph. A band walks the nodes in order and
// passes over those whose box misses its rows, so it draws exactly what a whole-page render
// draws there.

#include <cstdint>
#include <span>
#include <vector>

#include "core/scene.hpp"
#include "raster/device_box.hpp"
#include "raster/draw.hpp"
#include "raster/glyphs.hpp"

namespace veltrano::raster {

struct IndexedNode {
  const core::Node* node = nullptr;
  Transform transform;  // the node's; a group's is the one its children are drawn under
  DeviceBox box;        // groups: their children's boxes, within their clip
  uint32_t end = 0;     // one past the node's last descendant
  uint32_t glyphs_begin = 0, glyphs_end = 0;  // text nodes: their placed glyphs
};

class RenderIndex {
 public:
  // Throws InternalError for a text node whose font cannot be opened.
  RenderIndex(std::span<const core::Node> nodes, const Transform& transform);

  // The nodes in drawing order; a group's descendants follow it, up to its `end`.
  std::span<const IndexedNode> nodes() const { return nodes_; }
  std::span<const PlacedGlyph> glyphs(const IndexedNode& node) const {
    return std::span(glyphs_).subspan(node.glyphs_begin, node.glyphs_end - node.glyphs_begin);
  }

 private:
  DeviceBox add(const core::Node& node, const Transform& transform);
  [[gnu::noinline]] DeviceBox add_leaf(const core::Node& node, const Transform& transform);
  [[gnu::noinline]] static DeviceBox clipped(const DeviceBox& box, const core::Group& group,
                                             const Transform& inner);

  GlyphOutlines outlines_;
  std::vector<IndexedNode> nodes_;
  std::vector<PlacedGlyph> glyphs_;
};

// Device box of every point of a path, control points included (they bound the curves);
// `extent`, if given, receives the largest absolute local coordinate.
DeviceBox point_bounds(std::span<const core::PathSeg> path, const Transform& t,
                       double* extent = nullptr);

// The box of point_bounds widened by the single-precision rounding of the points when the
// path is built.
DeviceBox device_bounds(std::span<const core::PathSeg> path, const Transform& t);

// How far beyond its points a path node can draw, in device pixels: everything a stroke
// draws lies within twice its width of the path (miter limit 4 on the half width), plus a
// pixel of anti-aliasing either way. Infinite when that is not finite.
double stroke_reach(const std::optional<core::Stroke>& stroke, const Transform& t);

}  // namespace veltrano::raster
