#pragma once

// The scene tree in drawing order with the transform every node is drawn under: the one walk
// the writers share, so they compose group transforms and read group clips alike.

#include <span>

#include "core/scene.hpp"

namespace veltrano::core {

// What the walk hands a backend on entering a group.
struct GroupEntry {
  const Group& group;
  const Affine& transform;  // the children's: the enclosing transform, then the group's own
  bool finite;              // whether every entry of the group's own transform is finite
  const ClipPath* clip;     // the group's clip when the path rules give it a path, else null
};

class SceneVisitor {
 public:
  virtual ~SceneVisitor() = default;
  // Every node that is not a group, with the transform it is drawn under.
  virtual void leaf(const Node& node, const Affine& transform) = 0;
  // A group, before its children; false passes over the children and the group's leave.
  virtual bool enter(const GroupEntry& entry) = 0;
  // A group that was entered, after its last child.
  virtual void leave(const Group& group) = 0;
};

// Visits `nodes` and their descendants in drawing order under `transform`. Groups nest
// thousands deep, so the walk keeps its own stack rather than recursing.
void walk(std::span<const Node> nodes, const Affine& transform, SceneVisitor& visitor);

}  // namespace veltrano::core
