#pragma once

#include <cstdint>
#include <span>

namespace veltrano::fonts {

// The font files compiled into the module, in the order the build embeds them.
enum class EmbeddedFont : uint8_t {
  LiberationSansRegular,
  LiberationSansBold,
  LiberationSansItalic,
  LiberationSansBoldItalic,
  FiraMath,
  StixTwoMath,
  DejaVuMathSymbols,
};

// The read-only bytes of one embedded file, exactly as shipped.
std::span<const uint8_t> embedded_font(EmbeddedFont which);

}  // namespace veltrano::fonts
