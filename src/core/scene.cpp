/*
 * Routes each appended node into the innermost open group, else the scene root.
 */
#include "core/scene.hpp"

namespace veltrano::core {

void Scene::append(Node node) {
  auto& target = group_stack.empty() ? nodes : group_stack.back().children;
  target.push_back(std::move(node));
}

}  // namespace veltrano::core
