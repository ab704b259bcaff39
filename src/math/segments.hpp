#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veltrano::math {

struct Segment {
  bool is_math = false;
  std::string text;
  friend bool operator==(const Segment&, const Segment&) = default;
};

// Splits a label at unescaped dollar signs into alternating text and math segments.
// "\$" is a literal dollar; other backslashes stay so that math keeps its commands.
std::vector<Segment> split_segments(std::string_view text);

}  // namespace veltrano::math
