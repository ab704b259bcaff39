/*
 * Walks the scene tree in drawing order using an explicit stack of Levels instead of recursion.
 * The visitor gets leaf for each non-group node and enter and leave around each group. Each Level
 * holds a sibling span, a cursor, the transform its children are drawn under and the group that
 * opened it. An exhausted level is popped and its group's leave fires. The entry's finiteness
 * flag, drawable clip and clamped opacity are computed here, so every visitor sees the same
 * values.
 */
#include "core/walk.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/path_rules.hpp"

namespace veltrano::core {

namespace {

bool is_finite(const Affine& t) {
  return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
         std::isfinite(t.e) && std::isfinite(t.f);
}

const ClipPath* drawable_clip(const Group& group) {
  if (!group.clip) return nullptr;
  NoPathSink sink;
  // Only a clip whose path normalise_path accepts is passed on; otherwise the group is treated as
  // unclipped.
  return normalise_path(group.clip->path, sink) ? &*group.clip : nullptr;
}

// Below 0 a group is hidden and above 1 opaque, in every backend alike.
float group_opacity(float opacity) {
  // std::clamp would pass NaN through unchanged, since every comparison with it is false, so NaN
  // is mapped to 1 first. For example, 1.5 gives 1 and -0.2 gives 0.
  return std::isnan(opacity) ? 1.0f : std::clamp(opacity, 0.0f, 1.0f);
}

// The children of one entered group (or the roots) still to visit.
struct Level {
  std::span<const Node> nodes;
  size_t next = 0;
  Affine transform;
  const Group* group = nullptr;  // null for the roots
};

}  // namespace

void walk(std::span<const Node> nodes, const Affine& transform, SceneVisitor& visitor) {
  std::vector<Level> levels{{nodes, 0, transform, nullptr}};
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.nodes.size()) {
      // The group is copied out before pop_back, because that call invalidates the `level`
      // reference.
      const Group* done = level.group;
      levels.pop_back();
      if (done) visitor.leave(*done);
      continue;
    }
    // The cursor advances before any push_back, since a push may reallocate `levels` and leave
    // `level` dangling.
    const Node& node = level.nodes[level.next++];
    const auto* group = std::get_if<Group>(&node.payload);
    if (!group) {
      visitor.leaf(node, level.transform);
      continue;
    }
    const Affine inner = level.transform.then_inside(group->transform);
    const GroupEntry entry{node,
                           *group,
                           inner,
                           is_finite(group->transform),
                           drawable_clip(*group),
                           group_opacity(group->opacity)};
    // A false return pushes no level, so the children are skipped and this group's leave is never
    // called.
    if (visitor.enter(entry)) {
      levels.push_back({group->children, 0, inner, group});
    }
  }
}

}  // namespace veltrano::core
