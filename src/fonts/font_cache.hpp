#pragma once

#include "core/scene.hpp"
#include "fonts/harfbuzz.hpp"

namespace veltrano::fonts {

// A HarfBuzz font for the face, scaled to font units, shared through a process-wide cache keyed
// by the identity of the font buffer and the face index. HarfBuzz builds its lookup
// accelerators and shaping plans once per font object, which costs a hundred times more than
// shaping a short label, so fonts are kept rather than made per call. The font is immutable
// and may be used from any number of threads; null when the face is not usable.
// At most 32 fonts are kept; a miss on a full cache empties it first.
HbFont cached_font(const core::FontData& font);

}  // namespace veltrano::fonts
