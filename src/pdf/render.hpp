#pragma once

// Draws a scene onto a PDF document: the conversions from scene values to the writer's values
// and the page of a whole scene.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/scene.hpp"
#include "pdf/document.hpp"
#include "pdf/types.hpp"

namespace veltrano::pdf {

// The segments in single precision with the path-builder rules; nothing when fewer than two
// elements remain or a coordinate is not finite.
std::optional<Path> to_pdf_path(std::span<const core::PathSeg> segments);

Stroke to_pdf_stroke(const core::Stroke& stroke);

// One record per glyph of the run, lengths in units of the run's size.
std::vector<GlyphRecord> glyph_records(const core::GlyphRun& run);

// Draws the whole scene onto a new page. With `alt`, all content is one tagged Figure carrying
// that alternate text. Throws Error for a page size that is not positive and finite.
void render_into(Document& document, const core::Scene& scene, const std::optional<std::string>& alt,
                 double dpi);

// The complete document for Scene.to_pdf.
std::string scene_to_pdf(const core::Scene& scene, bool tagged, const std::optional<std::string>& title,
                         const std::optional<std::string>& alt, double dpi);

}  // namespace veltrano::pdf
