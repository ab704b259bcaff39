#include "raster/glyphs.hpp"

#include "core/error.hpp"
#include "fonts/harfbuzz.hpp"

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

namespace {

GlyphPen& pen_of(void* data) { return *static_cast<GlyphPen*>(data); }

void on_move(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  pen_of(data).move_to(x, y);
}
void on_line(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  pen_of(data).line_to(x, y);
}
void on_quad(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x,
             float y, void*) {
  pen_of(data).quad_to(cx, cy, x, y);
}
void on_cubic(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x,
              float c2y, float x, float y, void*) {
  pen_of(data).cubic_to(c1x, c1y, c2x, c2y, x, y);
}
void on_close(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) { pen_of(data).close(); }

// Immutable once made, so every render thread may share it.
hb_draw_funcs_t* pen_funcs() {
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

}  // namespace

void render_text(const Canvas& canvas, const core::TextNode& node, const Transform& transform,
                 const Mask* mask) {
  for (const core::GlyphRun& run : node.runs) {
    if (run.glyphs.empty() || !(run.size > 0)) continue;  // a negative size would mirror
    const fonts::HbFont font = fonts::open_font(run.font);
    if (!font) throw InternalError("text node carries a font that cannot be opened");
    // open_font scales to font units: one em is `upem` units, drawn `size` points tall.
    const unsigned upem = hb_face_get_upem(hb_font_get_face(font.get()));
    const float scale = run.size / static_cast<float>(upem == 0 ? 1000 : upem);
    for (const core::PositionedGlyph& glyph : run.glyphs) {
      // The shaper's y is y-up; the page is y-down.
      GlyphPen pen(static_cast<float>(node.x + glyph.x), static_cast<float>(node.y - glyph.y),
                   scale);
      hb_font_get_glyph_shape(font.get(), glyph.glyph_id, pen_funcs(), &pen);
      if (agg::path_storage* path = pen.finished()) {
        fill_path(canvas, *path, node.color, core::FillRule::NonZero, transform, mask);
      }
    }
  }
}

}  // namespace veltrano::raster
