#pragma once

// Which font file a request gets: the host font database, the body face resolved against the
// sans-serif preference list (SANS_SERIF, cached in BODY_CACHE), the math font set switch
// (MATH_FONTSET), font selectors and the fallback chain.
//
// Locks: SANS_SERIF, BODY_CACHE and MATH_FONTSET are three mutexes. The only nesting is
// BODY_CACHE then SANS_SERIF; MATH_FONTSET is never held together with another lock.

#include "core/scene.hpp"
#include "fonts/database.hpp"
#include "fonts/face_style.hpp"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano::fonts {

struct ResolvedFace {
  std::string family;
  std::string postscript_name;
  core::FontData font;
};

// The host database with the four built-in Liberation Sans faces added last; built on first use.
const FontDatabase& font_db();

// "Arial", "Helvetica", "Liberation Sans".
std::vector<std::string> default_sans_serif();

// The first family of `families` the database has a face for, read into a new buffer; the
// built-in Liberation Sans face of the style when none has. Never fails.
ResolvedFace resolve_from_host(const FontDatabase& db, std::span<const std::string> families,
                               FaceStyle style);
ResolvedFace resolve_from_host(std::span<const std::string> families, bool bold, bool italic);

// The body face of a style through BODY_CACHE.
ResolvedFace resolve_body(bool bold, bool italic);

// The four body faces in the order regular, bold, italic, bold italic.
std::array<core::FontData, 4> body_faces();

// Stores a non-empty list as given or clears it (restoring the default) when empty, then
// empties BODY_CACHE.
void set_sans_serif(std::vector<std::string> families);

// The stored list, or the default list when none is stored.
std::vector<std::string> get_sans_serif();

enum class MathFontset : uint8_t { Sans, Stix };

void set_math_fontset(MathFontset fontset);
MathFontset math_fontset();

// Accepts exactly "sans" or "stix"; anything else throws Error naming the given text.
MathFontset parse_math_fontset(std::string_view name);
std::string_view math_fontset_name(MathFontset fontset);

// The active math font: STIX Two Math under "stix", Fira Math under "sans".
core::FontData math_font();

// "math" → the math font, "body" → the regular body face, anything else → the body face with
// bold when the selector contains "bold" and italic when it contains "italic" or "oblique".
core::FontData font_for_kind(std::string_view selector);

// The fallback chain: the math font active when first asked for, then the symbol-rich host
// families that exist. Built once.
const std::vector<core::FontData>& fallback_faces();

}  // namespace veltrano::fonts
