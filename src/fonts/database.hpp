#pragma once

#include "core/scene.hpp"
#include "fonts/css_match.hpp"
#include "fonts/face_info.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano::fonts {

// One face known to the database: read from a file on demand, or held in memory.
struct FaceRecord {
  FaceInfo info;
  uint32_t index = 0;
  std::string path;          // for faces found on the host
  core::SharedBytes memory;  // for faces added from memory
};

class FontDatabase {
 public:
  void add(FaceRecord record) { faces_.push_back(std::move(record)); }

  // Adds every usable face of a font file held in memory; returns how many were added.
  size_t add_font_bytes(core::SharedBytes bytes);

  // The best CSS match among the faces listing `family` (ASCII case-insensitive), or null.
  const FaceRecord* query(std::string_view family, StyleRequest request) const;

  std::span<const FaceRecord> faces() const { return faces_; }

 private:
  std::vector<FaceRecord> faces_;
};

// The face's bytes in a new private buffer with its face index; nullopt when the file cannot
// be read or does not hold a usable face.
std::optional<core::FontData> load_face(const FaceRecord& record);

// Adds the fonts installed on the host: those of the fontconfig configuration (FONTCONFIG_FILE,
// else the system fonts.conf with the per-user and local files it includes), or, when no
// configuration can be read, those found in the standard font folders and under HOME.
// Unreadable and unusable files are skipped.
void load_host_fonts(FontDatabase& db);

}  // namespace veltrano::fonts
