/*
 * Supplies the fonts carried inside the module: each of the three math fonts is copied once, on
 * the first call, into a function-local static and returned by reference after that. Each
 * body-face request copies the Liberation Sans file for its style into a new shared buffer.
 * body_file and builtin_body_postscript_name make the same bold and italic choice, so a face and
 * its name always agree.
 */
#include "fonts/builtin.hpp"

#include "fonts/embedded.hpp"
#include "fonts/immortal.hpp"

namespace veltrano::fonts {

namespace {

// Copies the embedded bytes into a shared immutable vector, with face index 0.
core::FontData copy_embedded(EmbeddedFont which) {
  const auto bytes = embedded_font(which);
  return {std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end()), 0};
}

EmbeddedFont body_file(FaceStyle style) {
  if (style.bold) {
    return style.italic ? EmbeddedFont::LiberationSansBoldItalic : EmbeddedFont::LiberationSansBold;
  }
  return style.italic ? EmbeddedFont::LiberationSansItalic : EmbeddedFont::LiberationSansRegular;
}

}  // namespace

const core::FontData& fira_math_font() {
  static const Immortal<core::FontData> font{copy_embedded(EmbeddedFont::FiraMath)};
  return font.get();
}

const core::FontData& stix_math_font() {
  static const Immortal<core::FontData> font{copy_embedded(EmbeddedFont::StixTwoMath)};
  return font.get();
}

const core::FontData& math_symbol_font() {
  static const Immortal<core::FontData> font{copy_embedded(EmbeddedFont::DejaVuMathSymbols)};
  return font.get();
}

core::FontData builtin_body_face(FaceStyle style) { return copy_embedded(body_file(style)); }

std::string_view builtin_body_postscript_name(FaceStyle style) {
  if (style.bold) return style.italic ? "LiberationSans-BoldItalic" : "LiberationSans-Bold";
  return style.italic ? "LiberationSans-Italic" : "LiberationSans-Regular";
}

}  // namespace veltrano::fonts
