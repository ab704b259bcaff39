#pragma once

// Draws a scene onto a PDF document: the conversions from scene values to the writer's values
// and the recursive node renderer.

#include <map>
#include <tuple>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/scene.hpp"
#include "pdf/document.hpp"
#include "pdf/types.hpp"
#include "core/image_size.hpp"

namespace veltrano::pdf {

// The segments in single precision with the path-builder rules; nothing when fewer than two
// elements remain or a coordinate is not finite.
std::optional<Path> to_pdf_path(std::span<const core::PathSeg> segments);

Stroke to_pdf_stroke(const core::Stroke& stroke);

// One record per glyph of the run, lengths in units of the run's size.
std::vector<GlyphRecord> glyph_records(const core::GlyphRun& run);

class PdfRenderer {
 public:
  PdfRenderer(Document& document, double dpi);
  void render_node(const core::Node& node);

 private:
  void render(const core::PathNode& node);
  void render(const core::TextNode& node);
  void render(const core::ImageNode& node);
  void render(const core::MarkersNode& node);
  void render(const core::Group& group);
  FontId font_for(const core::FontData& font);
  ImageId embed(const core::ImageData& image, core::PixelSize size);

  Document& doc_;
  std::map<const void*, FontId> fonts_;
  std::map<std::tuple<const void*, const void*, uint32_t, uint32_t>, ImageId> images_;
  core::Affine transform_;
  double dpi_;
};

// Draws the whole scene onto a new page. With `alt`, all content is one tagged Figure carrying
// that alternate text. Throws Error for a page size that is not positive and finite.
void render_into(Document& document, const core::Scene& scene, const std::optional<std::string>& alt,
                 double dpi);

// The complete document for Scene.to_pdf.
std::string scene_to_pdf(const core::Scene& scene, bool tagged, const std::optional<std::string>& title,
                         const std::optional<std::string>& alt, double dpi);

}  // namespace veltrano::pdf
