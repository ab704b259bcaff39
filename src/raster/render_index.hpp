#pragma once

// What every band of a render needs to skip the work it cannot use, computed once per render
// (banded or not): each node's accumulated transform and the device box of every pixel it
// can touch, and the placed outline of every glyph. A band walks the nodes in order and
// passes over those whose box misses its rows, so it draws exactly what a whole-page render
// draws there.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/scene.hpp"
#include "core/walk.hpp"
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
  float opacity = 1;    // groups: the opacity their children are composited with
};

class RenderIndex : core::SceneVisitor {
 public:
  // Throws InternalError for a text node whose font cannot be opened.
  RenderIndex(std::span<const core::Node> nodes, const core::Affine& page);

  // The nodes in drawing order; a group's descendants follow it, up to its `end`.
  std::span<const IndexedNode> nodes() const { return nodes_; }
  std::span<const PlacedGlyph> glyphs(const IndexedNode& node) const {
    return std::span(glyphs_).subspan(node.glyphs_begin, node.glyphs_end - node.glyphs_begin);
  }

 private:
  // A group whose children are being indexed: the boxes of those so far, and the box of its
  // clip when the clip bounds them.
  struct OpenGroup {
    size_t at = 0;
    DeviceBox box;
    std::optional<DeviceBox> clip;
  };

  void leaf(const core::Node& node, const core::Affine& transform) override;
  bool enter(const core::GroupEntry& entry) override;
  void leave(const core::Group& group) override;
  DeviceBox leaf_box(const core::Node& node, const Transform& transform, IndexedNode& at);
  void add_to_parent(const DeviceBox& box);

  GlyphOutlines outlines_;
  std::vector<IndexedNode> nodes_;
  std::vector<PlacedGlyph> glyphs_;
  std::vector<OpenGroup> open_;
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
