#pragma once

// Lookup of the built-in colormaps and palettes by name.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "color/colormap_data.hpp"
#include "color/colorspace.hpp"

namespace veltrano::color {

inline constexpr size_t kTableSize = 256;
using ColormapTable = std::array<Rgb, kTableSize>;

// Registered names in registry order; with a category name, only that category's (an
// unknown category gives none).
std::vector<std::string> list_colormaps(std::optional<std::string_view> category);

// A registered colormap's table, exact and case-sensitive; one trailing "_r" reverses it.
std::optional<ColormapTable> colormap_table(std::string_view name);

std::vector<std::string> list_palettes();
std::optional<std::vector<Rgb>> categorical_palette(std::string_view name);

}  // namespace veltrano::color
