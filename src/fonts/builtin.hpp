#pragma once

// The fonts carried inside the module.

#include "core/scene.hpp"
#include "fonts/face_style.hpp"

#include <string_view>

namespace veltrano::fonts {

// Copied out of the module on first use into one shared buffer each, face index 0.
const core::FontData& fira_math_font();
const core::FontData& stix_math_font();
const core::FontData& math_symbol_font();

// The built-in Liberation Sans face of a style, in a newly made buffer.
core::FontData builtin_body_face(FaceStyle style);

// "LiberationSans-Regular", "LiberationSans-Bold", "LiberationSans-Italic" or
// "LiberationSans-BoldItalic".
std::string_view builtin_body_postscript_name(FaceStyle style);

inline constexpr std::string_view builtin_body_family = "Liberation Sans";

}  // namespace veltrano::fonts
