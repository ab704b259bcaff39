#pragma once

#include "core/scene.hpp"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace veltrano::fonts {

// The fonts one math call works with. Font members share their buffers with their sources.
struct MathFontSet {
  std::array<core::FontData, 4> body;  // regular, italic, bold, bold italic
  std::span<const core::FontData> fallbacks;  // the process-wide fallback chain
  core::FontData symbol;                       // the built-in DejaVu Sans subset
  std::optional<core::FontData> extra_math;    // STIX Two Math under "sans"
  core::FontData math;                         // the math font given by the caller
  bool bold = false;     // the selector contains "bold"
  bool italic = false;   // the selector contains "italic" or "oblique"
  bool stix = false;     // the math font set is "stix"
};

// `body_faces` in the order of fonts::body_faces (regular, bold, italic, bold italic).
MathFontSet math_fonts(const core::FontData& math_font,
                       std::span<const core::FontData, 4> body_faces, std::string_view selector);

}  // namespace veltrano::fonts
