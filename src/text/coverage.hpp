#pragma once

#include "core/scene.hpp"
#include "fonts/harfbuzz.hpp"

#include <string_view>
#include <vector>

namespace veltrano::text {

// Which characters a face maps: a character is covered when any Unicode subtable of its cmap
// (platform 0, or platform 3 with encoding 1 or 10; formats 0, 2, 4, 6, 10, 12, 13) maps it to
// a glyph other than 0. A face that cannot be parsed covers nothing.
class Coverage {
 public:
  explicit Coverage(const core::FontData& font);

  bool covers(char32_t c) const;

 private:
  fonts::HbFont font_;
  fonts::FaceTable cmap_;
  std::vector<std::span<const uint8_t>> subtables_;
};

// The distinct characters of `text` the face cannot map, in order of first occurrence;
// neutral characters (white space, controls) are never listed.
std::vector<char32_t> missing_glyphs(const Coverage& coverage, std::string_view text);
std::vector<char32_t> missing_glyphs(const core::FontData& font, std::string_view text);

}  // namespace veltrano::text
