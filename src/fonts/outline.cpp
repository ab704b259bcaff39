/*
 * Turns a glyph's outline into a core::Path. One set of HarfBuzz draw callbacks, built on first
 * use, appends a move, line, quadratic, cubic or close segment for each call it receives. The path
 * is passed in as the draw data.
 */
#include "fonts/outline.hpp"

#include "fonts/immortal.hpp"

namespace veltrano::fonts {

namespace {

// The draw data is always the core::Path that glyph_outline passes to hb_font_get_glyph_shape.
core::Path& path_of(void* data) { return *static_cast<core::Path*>(data); }

hb_draw_funcs_t* make_draw_funcs() {
  hb_draw_funcs_t* funcs = hb_draw_funcs_create();
  hb_draw_funcs_set_move_to_func(
      funcs,
      [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
        // Points arrive in the font's scale and are stored unchanged, y up.
        path_of(data).push_back(core::PathSeg::move_to({x, y}));
      },
      nullptr, nullptr);
  hb_draw_funcs_set_line_to_func(
      funcs,
      [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
        path_of(data).push_back(core::PathSeg::line_to({x, y}));
      },
      nullptr, nullptr);
  hb_draw_funcs_set_quadratic_to_func(
      funcs,
      [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y,
         void*) { path_of(data).push_back(core::PathSeg::quad_to({cx, cy}, {x, y})); },
      nullptr, nullptr);
  hb_draw_funcs_set_cubic_to_func(
      funcs,
      [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x,
         float c2y, float x, float y, void*) {
        path_of(data).push_back(core::PathSeg::cubic_to({c1x, c1y}, {c2x, c2y}, {x, y}));
      },
      nullptr, nullptr);
  hb_draw_funcs_set_close_path_func(
      funcs,
      [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
        path_of(data).push_back(core::PathSeg::close());
      },
      nullptr, nullptr);
  hb_draw_funcs_make_immutable(funcs);
  return funcs;
}

}  // namespace

core::Path glyph_outline(hb_font_t* font, uint16_t glyph_id) {
  // Immutable after creation, so every thread may draw with it at once.
  static hb_draw_funcs_t* const funcs = make_draw_funcs();
  core::Path path;
  // Segments are appended in drawing order, so the path follows the contours as the font stores
  // them; a glyph with nothing to draw leaves it empty.
  hb_font_get_glyph_shape(font, glyph_id, funcs, &path);
  return path;
}

}  // namespace veltrano::fonts
