#include "raster/render_index.hpp"

#include "raster/path.hpp"

namespace veltrano::raster {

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
  double margin = 2;
  if (stroke) {
    const double norm = std::sqrt(t.sx * t.sx + t.shy * t.shy + t.shx * t.shx + t.sy * t.sy);
    margin += 2 * std::abs(stroke->width) * norm;
  }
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

RenderIndex::RenderIndex(std::span<const core::Node> nodes, const Transform& transform) {
  for (const core::Node& node : nodes) add(node, transform);
}

// Groups nest thousands deep, so the recursion keeps a small frame: everything else is
// boxed out of line.
DeviceBox RenderIndex::add(const core::Node& node, const Transform& transform) {
  const auto* group = std::get_if<core::Group>(&node.payload);
  if (!group) return add_leaf(node, transform);
  const size_t at = nodes_.size();
  const Transform inner = compose(transform, to_transform(group->transform));
  nodes_.push_back(IndexedNode{&node, inner});
  DeviceBox box;
  for (const core::Node& child : group->children) box.add(add(child, inner));
  nodes_[at].box = clipped(box, *group, inner);
  nodes_[at].end = uint32_t(nodes_.size());
  return nodes_[at].box;
}

DeviceBox RenderIndex::clipped(const DeviceBox& box, const core::Group& group,
                               const Transform& inner) {
  if (!group.clip || !build_path(group.clip->path)) return box;
  // A clip too far out to be rasterized is not applied, so it bounds nothing.
  const DeviceBox clip = device_bounds(group.clip->path, inner);
  return clip.within(kMaxDeviceCoordinate) ? box.intersected(clip.grown(2)) : box;
}

DeviceBox RenderIndex::add_leaf(const core::Node& node, const Transform& transform) {
  const size_t at = nodes_.size();
  nodes_.push_back(IndexedNode{&node, transform});
  DeviceBox box;
  switch (node.kind()) {
    case core::NodeKind::Path: {
      const auto& path = std::get<core::PathNode>(node.payload);
      if (path.fill || path.stroke) {
        box = device_bounds(path.path, transform).grown(stroke_reach(path.stroke, transform));
      }
      break;
    }
    case core::NodeKind::Text: {
      const size_t first = glyphs_.size();
      place_glyphs(std::get<core::TextNode>(node.payload), transform, outlines_, glyphs_);
      for (size_t i = first; i < glyphs_.size(); ++i) box.add(glyphs_[i].box);
      nodes_[at].glyphs_begin = uint32_t(first);
      nodes_[at].glyphs_end = uint32_t(glyphs_.size());
      break;
    }
    case core::NodeKind::Image:
      box = image_box(std::get<core::ImageNode>(node.payload), transform);
      break;
    case core::NodeKind::Markers:
      box = markers_box(std::get<core::MarkersNode>(node.payload), transform);
      break;
    case core::NodeKind::Group:
      break;
  }
  nodes_[at].box = box;
  nodes_[at].end = uint32_t(nodes_.size());
  return box;
}

}  // namespace veltrano::raster
