#pragma once

// HarfBuzz handles over a FontData: the blob references the shared font buffer (no copy) and
// keeps it alive for as long as any handle built on it exists.

#include "core/scene.hpp"

#include <hb.h>

#include <cstdint>
#include <memory>
#include <span>

namespace veltrano::fonts {

struct HbDestroy {
  void operator()(hb_blob_t* p) const { hb_blob_destroy(p); }
  void operator()(hb_face_t* p) const { hb_face_destroy(p); }
  void operator()(hb_font_t* p) const { hb_font_destroy(p); }
  void operator()(hb_buffer_t* p) const { hb_buffer_destroy(p); }
};

using HbBlob = std::unique_ptr<hb_blob_t, HbDestroy>;
using HbFace = std::unique_ptr<hb_face_t, HbDestroy>;
using HbFont = std::unique_ptr<hb_font_t, HbDestroy>;
using HbBuffer = std::unique_ptr<hb_buffer_t, HbDestroy>;

// A blob over the whole font file; null when the buffer is absent or too large for HarfBuzz.
HbBlob font_blob(const core::FontData& font);

// The face at font.index, or null when the bytes do not hold a usable face there (no such
// index, no glyphs, no head table).
HbFace open_face(const core::FontData& font);

// A font on that face scaled to font units (scale = units per em), or null as open_face.
HbFont open_font(const core::FontData& font);

// Whether open_face would succeed.
bool is_usable_face(const core::FontData& font);

// One raw table of a face; empty when the face has none. The bytes live as long as this.
class FaceTable {
 public:
  FaceTable(hb_face_t* face, hb_tag_t tag);
  std::span<const uint8_t> bytes() const { return bytes_; }

 private:
  HbBlob blob_;
  std::span<const uint8_t> bytes_;
};

// Big-endian fields of font tables; out-of-range reads give nullopt-like defaults via `ok`.
struct BigEndian {
  std::span<const uint8_t> data;

  bool has(size_t offset, size_t size) const {
    return offset <= data.size() && size <= data.size() - offset;
  }
  uint8_t u8(size_t offset) const { return data[offset]; }
  uint16_t u16(size_t offset) const {
    return static_cast<uint16_t>((data[offset] << 8) | data[offset + 1]);
  }
  int16_t i16(size_t offset) const { return static_cast<int16_t>(u16(offset)); }
  uint32_t u32(size_t offset) const {
    return (uint32_t{u16(offset)} << 16) | u16(offset + 2);
  }
};

}  // namespace veltrano::fonts
