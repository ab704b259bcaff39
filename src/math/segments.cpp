/*
 * Walks the label once, switching between text and math at each unescaped dollar; other
 * backslashes pass through.
 */
#include "math/segments.hpp"

namespace veltrano::math {

std::vector<Segment> split_segments(std::string_view text) {
  std::vector<Segment> out;
  Segment current;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      if (i + 1 < text.size() && text[i + 1] == '$') {
        current.text += '$';
        ++i;
      } else {
        current.text += '\\';
      }
    } else if (c == '$') {
      const bool was_math = current.is_math;
      out.push_back(std::move(current));
      current = Segment{!was_math, {}};
    } else {
      current.text += c;
    }
  }
  // Pushed even when empty: "$x$" yields empty text, math "x", empty text.
  out.push_back(std::move(current));
  return out;
}

}  // namespace veltrano::math
