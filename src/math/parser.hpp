#pragma once

#include <optional>
#include <string_view>
#include <vector>
#include "core/scene.hpp"
#include "math/engine.hpp"

namespace veltrano::math {

std::vector<Item> parse_items(Engine& engine, size_t start, size_t end, const ParseState& state);
// Parses [start, end) and assembles it into one box.
Layout parse_box(Engine& engine, size_t start, size_t end, const ParseState& state);

struct CommandResult {
  std::optional<Item> item;
  size_t next;
};
// The command whose backslash stands at `backslash`, with its arguments.
CommandResult parse_command(Engine& engine, size_t backslash, size_t end, const ParseState& state);

// Color of \textcolor and \colorbox: 3, 4, 6 or 8 hexadecimal digits after an optional '#'.
std::optional<core::Color> parse_hex_color(std::u32string_view text);

}  // namespace veltrano::math
