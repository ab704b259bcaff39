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

// The state of one document being written.
class SvgWriter {
 public:
  SvgWriter(const FontList& fonts, double dpi) : fonts_(fonts), dpi_(dpi) {}

  // Appends the node's elements to the body and, for clips and marker outlines, to defs.
  void render_node(const core::Node& node);

  const std::string& body() const { return body_; }
  const std::string& defs() const { return defs_; }

 private:
  void render(const core::PathNode& node);
  void render(const core::TextNode& node);
  void render(const core::ImageNode& node);
  void render(const core::MarkersNode& node);
  void render(const core::Group& group);
  const std::string* family_of(const core::FontData& font) const;

  std::string body_;
  std::string defs_;
  const FontList& fonts_;
  uint64_t next_clip_id_ = 0;
  uint64_t next_marker_id_ = 0;
  double dpi_;
  core::Affine transform_;  // accumulated group transform, sizes embedded images
};

// The complete document; `dpi` sets the resolution of embedded images (200 when not finite
// and positive).
std::string to_svg(const core::Scene& scene, double dpi);

}  // namespace veltrano::svg
