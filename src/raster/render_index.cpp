/*
 * Walks the scene once as a visitor and builds a flat pre-order list of its nodes, each with its
 * device transform and a device box that holds everything it can draw. enter records a group
 * before its children; leaf and leave add each finished box to the innermost open group. leave
 * then clips the group's box and sets its end, one past its last descendant, so draw_nodes can
 * skip a whole subtree. Text leaves also place their glyphs in a shared list and keep their range
 * of it.
 */
#include "raster/render_index.hpp"


namespace veltrano::raster {

// Boxes the transformed control points of every segment, which a curve never leaves. An empty path
// gives an empty box. `extent`, when given, receives the largest absolute untransformed
// coordinate.
DeviceBox point_bounds(std::span<const core::PathSeg> path, const Transform& t,
                       double* extent) {
  DeviceBox b;
  double far = 0;
  for (const core::PathSeg& seg : path) {
    for (int i = 0; i < core::point_count(seg.kind); ++i) {
      double x = seg.pts[i].x, y = seg.pts[i].y;
      far = std::max({far, std::abs(x), std::abs(y)});
      t.transform(&x, &y);
      b.add(x, y);
    }
  }
  if (extent) *extent = far;
  return b;
}

DeviceBox device_bounds(std::span<const core::PathSeg> path, const Transform& t) {
  double extent = 0;
  const DeviceBox b = point_bounds(path, t, &extent);
  return b.grown(rounding_reach(extent, t));
}


double stroke_reach(const std::optional<core::Stroke>& stroke, const Transform& t) {
  // A stroke adds twice its width times the Frobenius norm of the linear part, which bounds any
  // stretch. Example: width 1.5 at scale 2 (norm √8 ≈ 2.83) gives 2 + 2·1.5·2.83 ≈ 10.5.
  double margin = 2;
  if (stroke) {
    const double norm = std::sqrt(t.sx * t.sx + t.shy * t.shy + t.shx * t.shx + t.sy * t.sy);
    margin += 2 * std::abs(stroke->width) * norm;
  }
  // Overflow or NaN becomes INFINITY, which render_path takes as a stroke not to be cut to the
  // rows.
  return std::isfinite(margin) ? margin : INFINITY;
}

namespace {

// The device box of one marker centred at the origin, under the linear part of `t`.
DeviceBox marker_box(const core::MarkersNode& node, const Transform& t) {
  const Transform linear(t.sx, t.shy, t.shx, t.sy, 0, 0);
  return device_bounds(node.marker, linear).grown(stroke_reach(node.stroke, t));
}

DeviceBox markers_box(const core::MarkersNode& node, const Transform& t) {
  const DeviceBox marker = marker_box(node, t);
  // No visible marker means nothing is drawn at any position.
  if (marker.empty()) return marker;
  DeviceBox centres;
  for (const core::Point& p : node.positions) {
    double x = p.x, y = p.y;
    t.transform(&x, &y);
    centres.add(x, y);
  }
  if (centres.empty()) return centres;
  // Stamped positions are rounded to whole pixels and eighths, in single precision.
  const double extent = std::max({std::abs(centres.x0), std::abs(centres.x1),
                                  std::abs(centres.y0), std::abs(centres.y1)});
  // Each side of the centres' box is widened by the marker's reach on that side.
  return DeviceBox{centres.x0 + marker.x0, centres.y0 + marker.y0, centres.x1 + marker.x1,
                   centres.y1 + marker.y1}
      .grown(1 + extent * 1e-6);
}

DeviceBox image_box(const core::ImageNode& node, const Transform& t) {
  DeviceBox local;
  local.add(node.x0, node.y0);
  local.add(node.x1, node.y1);
  return DeviceBox::mapped(local, t).grown(2);
}

}  // namespace

RenderIndex::RenderIndex(std::span<const core::Node> nodes, const core::Affine& page) {
  core::walk(nodes, page, *this);
}

void RenderIndex::add_to_parent(const DeviceBox& box) {
  if (!open_.empty()) open_.back().box.add(box);
}

bool RenderIndex::enter(const core::GroupEntry& entry) {
  const Transform inner = to_transform(entry.transform);
  // Holds the node's index, an empty box and no clip yet.
  OpenGroup group{nodes_.size(), {}, std::nullopt};
  if (entry.clip) {
    // A clip too far out to be rasterized is not applied, so it bounds nothing.
    const DeviceBox clip = device_bounds(entry.clip->path, inner);
    if (clip.within(kMaxDeviceCoordinate)) group.clip = clip.grown(2);
  }
  nodes_.push_back(IndexedNode{&entry.node, inner});
  nodes_.back().opacity = entry.opacity;
  open_.push_back(group);
  return true;
}

void RenderIndex::leave(const core::Group&) {
  // Copied because pop_back destroys the element.
  const OpenGroup group = open_.back();
  open_.pop_back();
  IndexedNode& at = nodes_[group.at];
  at.box = group.clip ? group.box.intersected(*group.clip) : group.box;
  // draw_nodes jumps from a group straight to this index.
  at.end = uint32_t(nodes_.size());
  add_to_parent(at.box);
}

void RenderIndex::leaf(const core::Node& node, const core::Affine& transform) {
  const Transform t = to_transform(transform);
  nodes_.push_back(IndexedNode{&node, t});
  IndexedNode& at = nodes_.back();
  // `at` stays valid: leaf_box appends only to glyphs_, never to nodes_.
  at.box = leaf_box(node, t, at);
  at.end = uint32_t(nodes_.size());
  add_to_parent(at.box);
}

DeviceBox RenderIndex::leaf_box(const core::Node& node, const Transform& transform,
                                IndexedNode& at) {
  switch (node.kind()) {
    case core::NodeKind::Path: {
      const auto& path = std::get<core::PathNode>(node.payload);
      // Nothing is drawn, so the empty box adds nothing to the parent.
      if (!path.fill && !path.stroke) return {};
      return device_bounds(path.path, transform).grown(stroke_reach(path.stroke, transform));
    }
    case core::NodeKind::Text: {
      DeviceBox box;
      at.glyphs_begin = uint32_t(glyphs_.size());
      place_glyphs(std::get<core::TextNode>(node.payload), transform, outlines_, glyphs_);
      at.glyphs_end = uint32_t(glyphs_.size());
      for (const PlacedGlyph& glyph : glyphs(at)) box.add(glyph.box);
      return box;
    }
    case core::NodeKind::Image:
      return image_box(std::get<core::ImageNode>(node.payload), transform);
    case core::NodeKind::Markers:
      return markers_box(std::get<core::MarkersNode>(node.payload), transform);
    case core::NodeKind::Group:
      break;
  }
  return {};
}

}  // namespace veltrano::raster
