#include "raster/glyphs.hpp"

#include "core/error.hpp"
#include "fonts/font_cache.hpp"
#include "fonts/outline.hpp"
#include "raster/path.hpp"

namespace veltrano::raster {

namespace {

size_t mix(size_t a, size_t b) { return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2)); }

// How far beyond a glyph's outline box its ink can reach: a pixel of anti-aliasing either
// way, and the single-precision rounding of the pen, which grows with the coordinates.
double glyph_margin(const DeviceBox& local, const Transform& t) {
  const double extent = std::max({std::abs(local.x0), std::abs(local.x1), std::abs(local.y0),
                                  std::abs(local.y1)});
  return 2 + rounding_reach(extent, t);
}

// The outline scaled, flipped into the page's y-down and moved to the glyph's pen origin, each
// point in single precision as the font reader gave it.
agg::path_storage placed_path(const agg::path_storage& units, const PlacedGlyph& glyph) {
  agg::path_storage path;
  for (unsigned i = 0; i < units.total_vertices(); ++i) {
    double x = 0, y = 0;
    const unsigned cmd = units.vertex(i, &x, &y);
    if (agg::is_vertex(cmd)) {
      x = glyph.ox + static_cast<float>(x) * glyph.scale;
      y = glyph.oy - static_cast<float>(y) * glyph.scale;
    }
    path.vertices().add_vertex(x, y, cmd);
  }
  return path;
}

}  // namespace

size_t GlyphOutlines::KeyHash::operator()(const FaceKey& k) const {
  return mix(std::hash<const void*>{}(k.bytes), k.index);
}

size_t GlyphOutlines::KeyHash::operator()(const GlyphKey& k) const {
  return mix((*this)(k.face), k.glyph);
}

GlyphOutlines::Face GlyphOutlines::face(const core::FontData& font) {
  const FaceKey key{font.bytes.get(), font.index};
  auto it = faces_.find(key);
  if (it == faces_.end()) {
    fonts::HbFont opened = fonts::cached_font(font);
    if (!opened) throw InternalError("text node carries a font that cannot be opened");
    // Fonts are scaled to font units: one em is `upem` units, drawn `size` points tall.
    const unsigned upem = hb_face_get_upem(hb_font_get_face(opened.get()));
    const float units = static_cast<float>(upem == 0 ? 1000 : upem);
    it = faces_.emplace(key, OpenFace{std::move(opened), units}).first;
  }
  return {it->second.font.get(), it->second.units_per_em};
}

const GlyphOutline& GlyphOutlines::outline(const core::FontData& font, uint16_t glyph_id) {
  const GlyphKey key{{font.bytes.get(), font.index}, glyph_id};
  if (auto it = outlines_.find(key); it != outlines_.end()) return it->second;
  const core::Path units = fonts::glyph_outline(face(font).font, glyph_id);
  GlyphOutline& outline = outlines_[key];
  for (const core::PathSeg& seg : units) {
    for (int i = 0; i < core::point_count(seg.kind); ++i) {
      outline.box.add(seg.pts[size_t(i)].x, seg.pts[size_t(i)].y);
    }
  }
  outline.path = build_path(units);
  return outline;
}

void place_glyphs(const core::TextNode& node, const Transform& transform,
                  GlyphOutlines& outlines, std::vector<PlacedGlyph>& out) {
  for (const core::GlyphRun& run : node.runs) {
    if (run.glyphs.empty() || !(run.size > 0)) continue;  // a negative size would mirror
    const float scale = run.size / outlines.face(run.font).units_per_em;
    for (const core::PositionedGlyph& glyph : run.glyphs) {
      const GlyphOutline& outline = outlines.outline(run.font, glyph.glyph_id);
      if (outline.box.empty()) continue;
      // The shaper's y is y-up; the page is y-down.
      PlacedGlyph placed{&outline, static_cast<float>(node.x + glyph.x),
                         static_cast<float>(node.y - glyph.y), scale, {}};
      const DeviceBox& units = outline.box;
      DeviceBox local;
      local.add(double(placed.ox) + units.x0 * scale, double(placed.oy) - units.y1 * scale);
      local.add(double(placed.ox) + units.x1 * scale, double(placed.oy) - units.y0 * scale);
      placed.box = DeviceBox::mapped(local, transform).grown(glyph_margin(local, transform));
      out.push_back(placed);
    }
  }
}

void draw_glyphs(const Canvas& canvas, std::span<const PlacedGlyph> glyphs, core::Color color,
                 const Transform& transform, const Mask* mask) {
  for (const PlacedGlyph& glyph : glyphs) {
    if (glyph.box.misses(canvas)) continue;
    if (!glyph.outline->path) continue;
    agg::path_storage path = placed_path(*glyph.outline->path, glyph);
    fill_path(canvas, path, color, core::FillRule::NonZero, transform, mask);
  }
}

void render_text(const Canvas& canvas, const core::TextNode& node, const Transform& transform,
                 const Mask* mask) {
  GlyphOutlines outlines;
  std::vector<PlacedGlyph> glyphs;
  place_glyphs(node, transform, outlines, glyphs);
  draw_glyphs(canvas, glyphs, node.color, transform, mask);
}

}  // namespace veltrano::raster
