#pragma once

#include "core/scene.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veltrano::fonts {

enum class FontSlant : uint8_t { Normal, Italic, Oblique };

// What the font database knows about one face for matching and reporting.
struct FaceInfo {
  std::vector<std::string> families;  // preferred name first
  std::string postscript_name;
  uint16_t weight = 400;   // CSS scale, 1..1000
  float stretch = 100.0f;  // percent of the normal width
  FontSlant slant = FontSlant::Normal;
};

// Reads names and style out of the face's name, OS/2 and head tables; nullopt when the bytes
// hold no usable face at that index.
std::optional<FaceInfo> describe_face(const core::FontData& font);

}  // namespace veltrano::fonts
