#pragma once

// Text nodes: glyph outlines read from the run's font once per render and filled one glyph
// at a time by every band that a glyph reaches.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include <agg_path_storage.h>

#include "core/scene.hpp"
#include "fonts/harfbuzz.hpp"
#include "raster/canvas.hpp"
#include "raster/device_box.hpp"
#include "raster/draw.hpp"

namespace veltrano::raster {

// One glyph's outline in font units, y up: the rasterizer path the shared path rules make of
// what the font reader yields (none when they give nothing, as for a space), and the box of
// every outline point, control points included (empty for no points).
struct GlyphOutline {
  std::optional<agg::path_storage> path;
  DeviceBox box;
};

// The outlines one render reads, each (face, glyph) once, with the fonts from the process
// cache. Addresses of outlines stay valid for the life of the set.
class GlyphOutlines {
 public:
  struct Face {
    hb_font_t* font = nullptr;
    float units_per_em = 1000;
  };

  // Throws InternalError for a font that cannot be opened: text nodes only carry fonts the
  // system resolved itself.
  Face face(const core::FontData& font);
  const GlyphOutline& outline(const core::FontData& font, uint16_t glyph_id);

 private:
  struct FaceKey {
    const void* bytes;
    uint32_t index;
    friend bool operator==(const FaceKey&, const FaceKey&) = default;
  };
  struct GlyphKey {
    FaceKey face;
    uint16_t glyph;
    friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
  };
  struct KeyHash {
    size_t operator()(const FaceKey& k) const;
    size_t operator()(const GlyphKey& k) const;
  };
  struct OpenFace {
    fonts::HbFont font;
    float units_per_em;
  };

  std::unordered_map<FaceKey, OpenFace, KeyHash> faces_;
  std::unordered_map<GlyphKey, GlyphOutline, KeyHash> outlines_;
};

// One glyph of a text node, placed: its pen origin in the node's coordinates, its scale from
// font units, and the device box its ink can reach.
struct PlacedGlyph {
  const GlyphOutline* outline = nullptr;
  float ox = 0, oy = 0, scale = 0;
  DeviceBox box;
};

// Appends the glyphs of `node` that have an outline, in drawing order.
void place_glyphs(const core::TextNode& node, const Transform& transform,
                  GlyphOutlines& outlines, std::vector<PlacedGlyph>& out);

// Fills the placed glyphs that reach the canvas with `color` (non-zero rule).
void draw_glyphs(const Canvas& canvas, std::span<const PlacedGlyph> glyphs, core::Color color,
                 const Transform& transform, const Mask* mask);

// Fills every glyph of every run with the node's color, reading the outlines now.
void render_text(const Canvas& canvas, const core::TextNode& node, const Transform& transform,
                 const Mask* mask);

}  // namespace veltrano::raster
