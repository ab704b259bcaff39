#pragma once

#include <optional>
#include <vector>
#include "math/engine.hpp"

namespace veltrano::math {

// Horizontal assembly with inter-atom spacing.
Layout assemble(std::vector<Item> items, int level, float size);

// Scripts and limits on a nucleus; the scripts are laid out at the child size already.
Item attach_scripts(const Engine& engine, Item nucleus, std::optional<Layout> sup,
                    std::optional<Layout> sub, float size, bool display);
Layout fraction(const Engine& engine, Layout num, Layout den, float size, bool rule);

}  // namespace veltrano::math
