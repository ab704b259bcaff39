/*
 * Wraps a shared font buffer in HarfBuzz objects without copying it. font_blob holds a reference
 * to the buffer, open_face builds a face on the blob and checks it, and open_font builds a font on
 * that face. Each object references the one below it, so the local handles can be dropped once the
 * next one exists.
 */
#include "fonts/harfbuzz.hpp"

#include <limits>

namespace veltrano::fonts {

HbBlob font_blob(const core::FontData& font) {
  if (!font.bytes || font.bytes->size() > std::numeric_limits<unsigned int>::max()) return nullptr;
  // The blob owns one reference to the shared buffer and drops it when HarfBuzz is done
  // with it; on failure HarfBuzz runs the callback at once.
  auto* holder = std::make_unique<core::SharedBytes>(font.bytes).release();
  const auto* data = reinterpret_cast<const char*>(font.bytes->data());
  const auto size = static_cast<unsigned int>(font.bytes->size());
  hb_blob_t* blob = hb_blob_create_or_fail(
      data, size, HB_MEMORY_MODE_READONLY, holder,
      [](void* p) { std::unique_ptr<core::SharedBytes> owner{static_cast<core::SharedBytes*>(p)}; });
  return HbBlob{blob};
}

HbFace open_face(const core::FontData& font) {
  HbBlob blob = font_blob(font);
  // An index past the face count, such as index 1 in a single-face file, gives null.
  if (!blob || font.index >= hb_face_count(blob.get())) return nullptr;
  HbFace face{hb_face_create(blob.get(), font.index)};
  if (hb_face_get_glyph_count(face.get()) == 0) return nullptr;
  // Faces whose head table is shorter than 54 bytes are refused here, so later readers of head can
  // rely on that length.
  if (FaceTable head(face.get(), HB_TAG('h', 'e', 'a', 'd')); head.bytes().size() < 54) {
    return nullptr;
  }
  return face;
}

HbFont open_font(const core::FontData& font) {
  HbFace face = open_face(font);
  if (!face) return nullptr;
  return HbFont{hb_font_create(face.get())};
}

bool is_usable_face(const core::FontData& font) { return open_face(font) != nullptr; }

FaceTable::FaceTable(hb_face_t* face, hb_tag_t tag) : blob_(hb_face_reference_table(face, tag)) {
  unsigned int length = 0;
  const char* data = hb_blob_get_data(blob_.get(), &length);
  // A missing table yields an empty blob without data, which leaves bytes_ empty.
  if (data != nullptr) bytes_ = {reinterpret_cast<const uint8_t*>(data), length};
}

}  // namespace veltrano::fonts
