#pragma once

// One font face embedded in a document: the glyphs it has shown, their widths and texts, and
// at the end a subset font program with its PDF font objects and ToUnicode map.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/scene.hpp"
#include "pdf/objects.hpp"

namespace veltrano::pdf {

class EmbeddedFont {
 public:
  // Nothing when the bytes are not a face with TrueType or CFF outlines.
  static std::unique_ptr<EmbeddedFont> load(const core::SharedBytes& bytes, uint32_t index);
  ~EmbeddedFont();
  EmbeddedFont(const EmbeddedFont&) = delete;
  EmbeddedFont& operator=(const EmbeddedFont&) = delete;

  // Records a shown glyph and the text it stands for (the first text given for a glyph is kept,
  // since the ToUnicode map has one entry per glyph). Returns the glyph id as written in the
  // content stream: ids outside the font become 0.
  uint16_t use(uint16_t glyph_id, std::string_view text);

  // Advance of a glyph in thousandths of the em, as written in the /W array.
  double width(uint16_t glyph_id);

  // Writes the font dictionaries, the subset font program and the ToUnicode map; `font` is the
  // Type0 font object the content streams refer to.
  void write(ObjectStore& store, ObjRef font) const;

 private:
  struct Handles;
  EmbeddedFont(core::SharedBytes bytes, std::unique_ptr<Handles> handles, unsigned glyph_count,
               unsigned units_per_em, bool cff);

  std::string subset_program() const;
  std::string base_font_name() const;
  std::string to_unicode_cmap() const;
  std::string widths_array() const;

  core::SharedBytes bytes_;  // keeps the blob's memory alive
  std::unique_ptr<Handles> handles_;
  unsigned glyph_count_;
  unsigned units_per_em_;
  bool cff_;
  std::vector<float> widths_;          // per glyph; negative until measured
  std::vector<uint8_t> used_;          // per glyph
  std::unordered_map<uint16_t, std::string> texts_;  // UTF-8 text of the glyphs that have one
};

}  // namespace veltrano::pdf
