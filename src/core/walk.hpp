#pragma once

// The scene tree in drawing order with the transform every node is drawn under: the one walk
// the writers share, so they compose group transforms and read group clips alike.

#include <span>
#include <type_traits>
#include <variant>

#include "core/scene.hpp"

namespace veltrano::core {

// What the walk hands a backend on entering a group.
struct GroupEntry {
  const Node& node;
  const Group& group;       // the node's payload
  const Affine& transform;  // the children's: the enclosing transform, then the group's own
  bool finite;              // whether every entry of the group's own transform is finite
  const ClipPath* clip;     // the group's clip when the path rules give it a path, else null
  float opacity;            // the group's, within [0, 1]; 1 when it is not a number
};

class SceneVisitor {
 public:
  virtual ~SceneVisitor() = default;
  // Every node that is not a group, with the transform it is drawn under.
  virtual void leaf(const Node& node, const Affine& transform) = 0;
  // A group, before its children; false passes over the children and the group's leave.
  virtual bool enter(const GroupEntry&) { return true; }
  // A group that was entered, after its last child.
  virtual void leave(const Group&) {}
};

// Visits `nodes` and their descendants in drawing order under `transform`. Groups nest
// thousands deep, so the walk keeps its own stack rather than recursing.
void walk(std::span<const Node> nodes, const Affine& transform, SceneVisitor& visitor);

// Calls `draw(payload, transform)` with the payload of a node that is not a group: how a
// visitor's leaf hands each kind of node to its own overload.
template <class Draw>
void draw_payload(const Node& node, const Affine& transform, Draw&& draw) {
  std::visit(
      [&](const auto& payload) {
        using Payload = std::decay_t<decltype(payload)>;
        if constexpr (!std::is_same_v<Payload, Group>) draw(payload, transform);
      },
      node.payload);
}

}  // namespace veltrano::core
