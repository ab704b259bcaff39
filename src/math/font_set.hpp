#pragma once

#include "fonts/math_fonts.hpp"

namespace veltrano::math {

// The faces one math call draws from, as the font resolution hands them over.
using MathFontSet = fonts::MathFontSet;

}  // namespace veltrano::math
