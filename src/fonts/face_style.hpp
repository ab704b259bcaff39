#pragma once

#include <array>

namespace veltrano::fonts {

// The key of a body face.
struct FaceStyle {
  bool bold = false;
  bool italic = false;
  friend auto operator<=>(const FaceStyle&, const FaceStyle&) = default;
};

// The fixed order in which the four body styles are enumerated.
inline constexpr std::array<FaceStyle, 4> body_styles{
    FaceStyle{false, false}, FaceStyle{true, false}, FaceStyle{false, true}, FaceStyle{true, true}};

}  // namespace veltrano::fonts
