#include "raster/glyphs.hpp"

#include "core/error.hpp"
#include "fonts/font_cache.hpp"

namespace veltrano::raster {

void GlyphPen::move_to(float x, float y) {
  if (last_was_move_) {
    path_.modify_vertex(path_.total_vertices() - 1, px(x), py(y));
    return;
  }
  path_.move_to(px(x), py(y));
  ++elements_;
  last_was_move_ = true;
}

void GlyphPen::line_to(float x, float y) {
  path_.line_to(px(x), py(y));
  drawn();
}

void GlyphPen::quad_to(float cx, float cy, float x, float y) {
  path_.curve3(px(cx), py(cy), px(x), py(y));
  drawn();
}

void GlyphPen::cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  path_.curve4(px(c1x), py(c1y), px(c2x), py(c2y), px(x), py(y));
  drawn();
}

void GlyphPen::close() {
  if (path_.total_vertices() == 0) return;
  path_.close_polygon();
  drawn();
}

void GlyphOutline::add(Verb verb, std::initializer_list<float> coords) {
  verbs_.push_back(verb);
  for (auto it = coords.begin(); it != coords.end(); it += 2) {
    coords_.push_back(it[0]);
    coords_.push_back(it[1]);
    box_.add(it[0], it[1]);
  }
}

void GlyphOutline::replay(GlyphPen& pen) const {
  const float* c = coords_.data();
  for (Verb verb : verbs_) {
    switch (verb) {
      case Verb::Move: pen.move_to(c[0], c[1]); c += 2; break;
      case Verb::Line: pen.line_to(c[0], c[1]); c += 2; break;
      case Verb::Quad: pen.quad_to(c[0], c[1], c[2], c[3]); c += 4; break;
      case Verb::Cubic: pen.cubic_to(c[0], c[1], c[2], c[3], c[4], c[5]); c += 6; break;
      case Verb::Close: pen.close(); break;
    }
  }
}

namespace {

using Verb = GlyphOutline::Verb;

GlyphOutline& outline_of(void* data) { return *static_cast<GlyphOutline*>(data); }

void on_move(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  outline_of(data).add(Verb::Move, {x, y});
}
void on_line(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  outline_of(data).add(Verb::Line, {x, y});
}
void on_quad(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x,
             float y, void*) {
  outline_of(data).add(Verb::Quad, {cx, cy, x, y});
}
void on_cubic(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x,
              float c2y, float x, float y, void*) {
  outline_of(data).add(Verb::Cubic, {c1x, c1y, c2x, c2y, x, y});
}
void on_close(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
  outline_of(data).add(Verb::Close, {});
}

// Immutable once made, so every render thread may share it.
hb_draw_funcs_t* outline_funcs() {
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(f, on_move, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(f, on_line, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(f, on_quad, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(f, on_cubic, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(f, on_close, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

size_t mix(size_t a, size_t b) { return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2)); }

// How far beyond a glyph's outline box its ink can reach: a pixel of anti-aliasing either
// way, and the single-precision rounding of the pen, which grows with the coordinates.
double glyph_margin(const DeviceBox& local, const Transform& t) {
  const double extent = std::max({std::abs(local.x0), std::abs(local.x1), std::abs(local.y0),
                                  std::abs(local.y1)});
  return 2 + rounding_reach(extent, t);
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
  const Face f = face(font);
  GlyphOutline outline;
  hb_font_get_glyph_shape(f.font, glyph_id, outline_funcs(), &outline);
  return outlines_.emplace(key, std::move(outline)).first->second;
}

void place_glyphs(const core::TextNode& node, const Transform& transform,
                  GlyphOutlines& outlines, std::vector<PlacedGlyph>& out) {
  for (const core::GlyphRun& run : node.runs) {
    if (run.glyphs.empty() || !(run.size > 0)) continue;  // a negative size would mirror
    const float scale = run.size / outlines.face(run.font).units_per_em;
    for (const core::PositionedGlyph& glyph : run.glyphs) {
      const GlyphOutline& outline = outlines.outline(run.font, glyph.glyph_id);
      if (outline.empty()) continue;
      // The shaper's y is y-up; the page is y-down.
      PlacedGlyph placed{&outline, static_cast<float>(node.x + glyph.x),
                         static_cast<float>(node.y - glyph.y), scale, {}};
      const DeviceBox& units = outline.box();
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
    GlyphPen pen(glyph.ox, glyph.oy, glyph.scale);
    glyph.outline->replay(pen);
    if (agg::path_storage* path = pen.finished()) {
      fill_path(canvas, *path, color, core::FillRule::NonZero, transform, mask);
    }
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
