#pragma once

#include <string_view>
#include "math/engine.hpp"

namespace veltrano::math {

// Text inside math (\text{...}) in the body face, shaped.
Layout text_run(const Engine& engine, std::u32string_view text, float size);
// A plain-text segment of a label, shaped in the body face.
Layout shaped_text_layout(const MathFontSet& set, std::string_view text, float size);

}  // namespace veltrano::math
