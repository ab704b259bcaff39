#include "raster/draw.hpp"

#include <algorithm>
#include <cmath>

#include <agg_conv_curve.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa_nogamma.h>
#include <agg_rasterizer_sl_clip.h>
#include <agg_scanline_u.h>

#include "raster/bounded_curves.hpp"
#include "raster/coverage_grid.hpp"

#include "parallel/stop.hpp"

namespace veltrano::raster {

namespace {

// Clipping in doubles keeps far-away geometry from overflowing the rasterizer's 24.8 fixed
// point cells.
using Rasterizer = agg::rasterizer_scanline_aa_nogamma<agg::rasterizer_sl_clip_dbl>;
using PixelFormat = agg::pixfmt_rgba32_pre;
template <class Source>
using ToDevice = agg::conv_transform<Source, const Transform>;

// The rasterizer's cells hold 24.8 fixed-point pixel coordinates.
constexpr double kMaxDeviceExtent = 8'000'000;
// More cells than the default limit (4 M) would be dropped silently by the rasterizer.
constexpr unsigned kCellBlockLimit = 4096;
// Dashing a path into more pieces than this would only produce an evenly gray line, slowly.
constexpr double kMaxDashes = 1e6;

// Per-thread rasterizer state, reused between draw calls: bands run on every thread.
struct Scratch {
  CoverageGrid grid;
  Rasterizer ras{kCellBlockLimit};
  agg::scanline32_u8 scanline;
  std::vector<uint8_t> covers;
};

// Not inlined: inlined, the compiler recomputes the thread-local address (a call in a shared
// library) at every use of the scratch inside the rasterizing loops.
[[gnu::noinline]] Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

// Outlines of millions of vertices take seconds; a call asked to stop notices within this many.
constexpr unsigned kVerticesPerCheckpoint = 16384;

// The vertices of a path, with checkpoints: the dash and stroke converters read a whole
// subpath before they emit their first vertex.
class CheckedPath {
 public:
  explicit CheckedPath(agg::path_storage& path) : path_(path) {}
  void rewind(unsigned path_id) { path_.rewind(path_id); }
  unsigned vertex(double* x, double* y) {
    if (++read_ % kVerticesPerCheckpoint == 0) parallel::checkpoint();
    return path_.vertex(x, y);
  }

 private:
  agg::path_storage& path_;
  unsigned read_ = 0;
};
using Curves = agg::conv_curve<CheckedPath>;

bool usable(double x, double y) {
  // The clipper's products must stay finite. False for NaN.
  return std::abs(x) <= kMaxDeviceCoordinate && std::abs(y) <= kMaxDeviceCoordinate;
}

// Feeds the outline of `source` (device coordinates) to the rasterizer as single edges,
// keeping the parts that reach the canvas rows. A row's coverage depends only on the edges
// crossing it. Long edges are cut where they cross every kSplitRows-th row, the same cut
// in every band, and a piece is passed whole or not at all, so each band produces exactly
// the pixels of the whole-page render while rasterizing little beyond its own rows.
// Returns false for unusable coordinates.
template <class VertexSource, class EdgeFn>
bool add_edges(VertexSource& source, const Canvas& canvas, EdgeFn&& add_edge) {
  constexpr double kSplitRows = 16;
  const double lo = double(canvas.top) - 1, hi = double(canvas.bottom) + 1;
  double sx = 0, sy = 0, cx = 0, cy = 0, x = 0, y = 0;
  bool open = false;
  auto edge = [&](double x1, double y1, double x2, double y2) {
    const double top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (bottom < lo || top > hi) return;
    if (bottom - top <= 2 * kSplitRows) {
      add_edge(x1, y1, x2, y2);
      return;
    }
    const bool down = y1 < y2;
    const double top_x = down ? x1 : x2, bottom_x = down ? x2 : x1;
    auto point_at = [&](double yy) -> std::pair<double, double> {
      if (yy <= top) return {top_x, top};
      if (yy >= bottom) return {bottom_x, bottom};
      return {x1 + (yy - y1) * (x2 - x1) / (y2 - y1), yy};
    };
    const double first = std::floor(std::max(top, lo) / kSplitRows);
    const double last = std::floor(std::min(bottom, hi) / kSplitRows);
    for (double j = first; j <= last; ++j) {
      const auto [ax, ay] = point_at(j * kSplitRows);
      const auto [bx, by] = point_at((j + 1) * kSplitRows);
      if (by <= ay) continue;
      if (down) {
        add_edge(ax, ay, bx, by);
      } else {
        add_edge(bx, by, ax, ay);
      }
    }
  };
  auto close = [&] {
    if (open && (cx != sx || cy != sy)) edge(cx, cy, sx, sy);
    open = false;
    cx = sx;
    cy = sy;
  };
  source.rewind(0);
  unsigned vertices = 0;
  for (unsigned cmd; !agg::is_stop(cmd = source.vertex(&x, &y));) {
    if (++vertices % kVerticesPerCheckpoint == 0) parallel::checkpoint();
    if (agg::is_move_to(cmd)) {
      if (!usable(x, y)) return false;
      close();
      sx = cx = x;
      sy = cy = y;
      open = true;
    } else if (agg::is_vertex(cmd)) {
      if (!usable(x, y)) return false;
      if (!open) {
        sx = cx;
        sy = cy;
        open = true;
      }
      edge(cx, cy, x, y);
      cx = x;
      cy = y;
    } else if (agg::is_end_poly(cmd)) {
      close();
    }
  }
  close();
  return true;
}

// Calls span(y, x, len, covers) for every covered run of agg's cells inside the canvas rows.
template <class SpanFn>
void sweep_cells(Scratch& s, const Canvas& canvas, SpanFn&& span) {
  Rasterizer& ras = s.ras;
  if (!ras.rewind_scanlines()) return;
  const int first = std::max(ras.min_y(), int(canvas.top));
  const int end = std::min(ras.max_y() + 1, int(canvas.bottom));
  if (first >= end || !ras.navigate_scanline(first)) return;
  s.scanline.reset(ras.min_x(), ras.max_x());
  const int left = int(canvas.left), right = int(canvas.end_column());
  while (ras.sweep_scanline(s.scanline)) {
    const int y = s.scanline.y();
    if (y >= end) break;
    unsigned n = s.scanline.num_spans();
    auto it = s.scanline.begin();
    for (;; ++it) {
      int x = it->x, len = it->len;
      const uint8_t* covers = it->covers;
      if (x < left) {
        covers += left - x;
        len -= left - x;
        x = left;
      }
      len = std::min(len, right - x);
      if (len > 0) span(uint32_t(y), uint32_t(x), uint32_t(len), covers);
      if (--n == 0) break;
    }
  }
}

// Calls span(y, x, len, covers) for every covered run of `source` (device coordinates)
// inside the canvas rows. Returns false, drawing nothing, for unusable coordinates.
// Canvases too large for a coverage grid use agg's sorted cells, which grow with the shape
// rather than the canvas; both give the same coverage.
template <class VertexSource, class SpanFn>
bool rasterize(Scratch& s, const Canvas& canvas, VertexSource& source, core::FillRule rule,
               SpanFn&& span) {
  const double clip_right = std::min<double>(canvas.width, kMaxDeviceExtent);
  const double clip_bottom = std::min<double>(canvas.page_height, kMaxDeviceExtent);
  const bool even_odd = rule == core::FillRule::EvenOdd;
  if (!canvas.rasterization.cell_list_only &&
      CoverageGrid::fits(canvas.columns(), canvas.rows())) {
    CoverageGrid& grid = s.grid;
    grid.begin(canvas.width, canvas.left, canvas.end_column(), canvas.top, canvas.bottom,
               clip_right, clip_bottom);
    auto edge = [&](double x1, double y1, double x2, double y2) { grid.edge(x1, y1, x2, y2); };
    if (!add_edges(source, canvas, edge)) return false;
    grid.sweep(even_odd, span);
    return true;
  }
  Rasterizer& ras = s.ras;
  ras.reset();
  ras.clip_box(0, 0, clip_right, clip_bottom);
  ras.filling_rule(even_odd ? agg::fill_even_odd : agg::fill_non_zero);
  auto edge = [&](double x1, double y1, double x2, double y2) { ras.edge_d(x1, y1, x2, y2); };
  if (!add_edges(source, canvas, edge)) return false;
  sweep_cells(s, canvas, span);
  return true;
}

double approximation_scale(const Transform& t) {
  const double s = t.scale();
  return std::isfinite(s) && s > 0 ? std::clamp(s, 1e-3, 1e5) : 1.0;
}

// Blends a solid premultiplied color through the coverage of `source` (and the mask).
template <class VertexSource>
void paint(Scratch& s, const Canvas& canvas, VertexSource& source, core::FillRule rule,
           core::Color color, const Mask* mask) {
  if (color.a == 0) return;
  agg::rendering_buffer rows(canvas.pixels, canvas.columns(), canvas.rows(),
                             int(canvas.stride()));
  PixelFormat pixels(rows);
  agg::rgba8 c(color.r, color.g, color.b, color.a);
  c.premultiply();
  auto blend = [&](uint32_t y, uint32_t x, uint32_t len, const uint8_t* covers) {
    if (mask != nullptr) {
      s.covers.resize(len);
      const uint8_t* m = mask->at(x, y);
      for (uint32_t i = 0; i < len; ++i) s.covers[i] = mul255(covers[i], m[i]);
      covers = s.covers.data();
    }
    pixels.blend_solid_hspan(int(x - canvas.left), int(y - canvas.top), len, c, covers);
  };
  rasterize(s, canvas, source, rule, blend);
}

template <class Source>
void configure_and_stroke(Scratch& s, const Canvas& canvas, Source& source,
                          const core::Stroke& stroke, float width, const Transform& transform,
                          const Mask* mask) {
  agg::conv_stroke<Source> outline(source);
  outline.width(width);
  outline.miter_limit(4.0);
  outline.approximation_scale(approximation_scale(transform));
  switch (stroke.cap) {
    case core::LineCap::Butt: outline.line_cap(agg::butt_cap); break;
    case core::LineCap::Round: outline.line_cap(agg::round_cap); break;
    case core::LineCap::Square: outline.line_cap(agg::square_cap); break;
  }
  switch (stroke.join) {
    // Beyond the limit a miter becomes a bevel, as in SVG and PDF.
    case core::LineJoin::Miter: outline.line_join(agg::miter_join_revert); break;
    case core::LineJoin::Round: outline.line_join(agg::round_join); break;
    case core::LineJoin::Bevel: outline.line_join(agg::bevel_join); break;
  }
  ToDevice<agg::conv_stroke<Source>> device(outline, transform);
  paint(s, canvas, device, core::FillRule::NonZero, stroke.color, mask);
}

// The path to flatten: `path` itself, or a copy with its huge curves cut down, held by
// `bounded`. `reach` is how far the drawing extends beyond the path, in device pixels.
agg::path_storage& near_page(agg::path_storage& path, const Transform& transform,
                             const Canvas& canvas, double reach,
                             std::optional<agg::path_storage>& bounded) {
  bounded = bound_curves(path, transform, canvas.width, canvas.page_height, reach);
  return bounded ? *bounded : path;
}

// use(device): the outline a fill rasterizes, flattened and in device coordinates, its huge
// curves cut down to the page first.
template <class Use>
auto with_fill_outline(const Canvas& canvas, agg::path_storage& path, const Transform& transform,
                       Use&& use) {
  std::optional<agg::path_storage> bounded;
  CheckedPath checked(near_page(path, transform, canvas, 2, bounded));
  Curves curves(checked);
  curves.approximation_scale(approximation_scale(transform));
  ToDevice<Curves> device(curves, transform);
  return use(device);
}

// Length of the path's control polygon: an upper bound of its flattened length.
double control_length(agg::path_storage& path) {
  double length = 0, px = 0, py = 0, x = 0, y = 0;
  path.rewind(0);
  for (unsigned cmd; !agg::is_stop(cmd = path.vertex(&x, &y));) {
    if (agg::is_vertex(cmd) && !agg::is_move_to(cmd)) length += std::hypot(x - px, y - py);
    if (agg::is_vertex(cmd)) {
      px = x;
      py = y;
    }
  }
  return length;
}

}  // namespace

bool dash_is_usable(const std::vector<float>& dash) {
  if (dash.size() < 2 || dash.size() % 2 != 0) return false;
  double sum = 0;
  for (float d : dash) {
    if (!(d >= 0)) return false;
    sum += d;
  }
  return std::isfinite(sum) && sum > 0;
}

void fill_path(const Canvas& canvas, agg::path_storage& path, core::Color color,
               core::FillRule rule, const Transform& transform, const Mask* mask) {
  with_fill_outline(canvas, path, transform, [&](auto& device) {
    paint(scratch(), canvas, device, rule, color, mask);
  });
}

void stroke_path(const Canvas& canvas, agg::path_storage& path, const core::Stroke& stroke,
                 const Transform& transform, const Mask* mask) {
  const float width = static_cast<float>(stroke.width);
  if (!(width > 0) || !std::isfinite(width) || stroke.color.a == 0) return;
  Scratch& s = scratch();

  if (stroke.dash && dash_is_usable(*stroke.dash)) {
    const std::vector<float>& dash = *stroke.dash;
    double period = 0;
    for (float d : dash) period += d;
    if (control_length(path) / period <= kMaxDashes) {
      // Dashes follow the length of the whole path, so its curves are all flattened.
      CheckedPath checked(path);
      Curves curves(checked);
      curves.approximation_scale(approximation_scale(transform));
      agg::conv_dash<Curves> dashed(curves);
      for (size_t i = 0; i < dash.size(); i += 2) dashed.add_dash(dash[i], dash[i + 1]);
      dashed.dash_start(0);
      configure_and_stroke(s, canvas, dashed, stroke, width, transform, mask);
      return;
    }
  }
  const double norm = std::sqrt(transform.sx * transform.sx + transform.shy * transform.shy +
                                transform.shx * transform.shx + transform.sy * transform.sy);
  std::optional<agg::path_storage> bounded;
  CheckedPath checked(near_page(path, transform, canvas, 2 + 2 * double(width) * norm, bounded));
  Curves curves(checked);
  curves.approximation_scale(approximation_scale(transform));
  configure_and_stroke(s, canvas, curves, stroke, width, transform, mask);
}

bool fill_spans(const Canvas& canvas, agg::path_storage& path, core::FillRule rule,
                const Transform& transform, const SpanFn& span) {
  return with_fill_outline(canvas, path, transform, [&](auto& device) {
    return rasterize(scratch(), canvas, device, rule, span);
  });
}

std::optional<Mask> clip_mask(const Canvas& canvas, agg::path_storage& path,
                              core::FillRule rule, const Transform& transform,
                              const Mask* outer) {
  const uint32_t columns = canvas.columns();
  Mask mask{std::vector<uint8_t>(size_t{columns} * canvas.rows(), 0), columns, canvas.top,
            canvas.left};
  const bool usable = fill_spans(canvas, path, rule, transform,
                                 [&](uint32_t y, uint32_t x, uint32_t len, const uint8_t* covers) {
    const size_t at = size_t{y - mask.top} * columns + (x - mask.left);
    std::copy(covers, covers + len, mask.coverage.begin() + ptrdiff_t(at));
  });
  if (!usable) return std::nullopt;
  if (outer != nullptr) {
    for (uint32_t y = canvas.top; y < canvas.bottom; ++y) {
      uint8_t* row = mask.coverage.data() + size_t{y - canvas.top} * columns;
      const uint8_t* o = outer->at(canvas.left, y);
      for (uint32_t i = 0; i < columns; ++i) row[i] = mul255(row[i], o[i]);
    }
  }
  return mask;
}

void blend_layer(const Canvas& canvas, const Canvas& layer, float opacity) {
  const auto cover = static_cast<uint8_t>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255));
  if (cover == 0) return;
  agg::rendering_buffer dst_rows(canvas.pixels, canvas.columns(), canvas.rows(),
                                 int(canvas.stride()));
  agg::rendering_buffer src_rows(layer.pixels, layer.columns(), layer.rows(),
                                 int(layer.stride()));
  PixelFormat dst(dst_rows), src(src_rows);
  for (uint32_t y = 0; y < canvas.rows(); ++y) {
    dst.blend_from(src, 0, int(y), 0, int(y), canvas.columns(), cover);
  }
}

}  // namespace veltrano::raster
