#pragma once

// SVG 1.1 documents from finished scenes: paths, groups, clips and markers become the matching
// elements, text stays text with its fonts embedded whole, images become PNG data URIs.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/scene.hpp"

namespace veltrano::svg {

// A font embedded in the document: the identity of its byte buffer and its family name.
struct FontEntry {
  const void* identity = nullptr;
  std::string family;
};
using FontList = std::vector<FontEntry>;

// Registers every distinct font buffer of the text runs below `roots` (tree order, groups
// entered) and appends one @font-face rule per new buffer to `style`.
void collect_fonts(std::span<const core::Node> roots, FontList& fonts, std::string& style);

// SVG path data: every coordinate in the fixed format, no trailing whitespace.
std::string path_data(const core::Path& path);

// The elements of a document's body and the definitions they refer to (clips, marker
// outlines).
struct Content {
  std::string body;
  std::string defs;
};

// Writes `nodes` in drawing order, naming text fonts by their entries in `fonts`.
Content write_content(std::span<const core::Node> nodes, const FontList& fonts, double dpi);

// The complete document; `dpi` sets the resolution of embedded images (200 when not finite
// and positive).
std::string to_svg(const core::Scene& scene, double dpi);

}  // namespace veltrano::svg
