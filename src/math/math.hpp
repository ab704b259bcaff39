#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/scene.hpp"
#include "math/font_set.hpp"
#include "math/layout.hpp"

namespace veltrano::math {

// Lays out a label of plain text and $...$ math as one box.
Layout build_layout(const MathFontSet& fonts, std::string_view text, float size);

// The scene nodes of a laid-out box with its baseline origin at (x, y); items without a
// color of their own take `color`.
std::vector<core::Node> layout_nodes(const Layout& layout, double x, double y, core::Color color);

// The names of the commands in the label's math that the engine does not know, in order,
// duplicates kept.
std::vector<std::string> unknown_commands(const MathFontSet& fonts, std::string_view text,
                                          float size);

}  // namespace veltrano::math
