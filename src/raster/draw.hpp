#pragma once

// The drawing operations every node kind is built from: fill and stroke a path, build a
// clip mask, composite a layer. All take device transforms and draw into the rows of one
// canvas, optionally through a clip mask over the same rows.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <agg_path_storage.h>
#include <agg_trans_affine.h>

#include "core/scene.hpp"
#include "raster/canvas.hpp"

namespace veltrano::raster {

// Maps (x, y) to (sx·x + kx·y + tx, ky·x + sy·y + ty); agg's fields are sx, shy, shx, sy, tx, ty.
using Transform = agg::trans_affine;

inline Transform to_transform(const core::Affine& m) {
  return Transform(m.a, m.b, m.c, m.d, m.e, m.f);
}

// Farther device coordinates are degenerate geometry: a shape that has one draws nothing.
inline constexpr double kMaxDeviceCoordinate = 1e15;

// Anti-aliased source-over fill with a straight-alpha color.
void fill_path(const Canvas& canvas, agg::path_storage& path, core::Color color,
               core::FillRule rule, const Transform& transform, const Mask* mask);

// Strokes in local coordinates (width, miter limit 4, cap, join, dash with phase 0), then
// transforms the outline. Widths that are not positive finite draw nothing; unusable dash
// lists draw solid.
void stroke_path(const Canvas& canvas, agg::path_storage& path, const core::Stroke& stroke,
                 const Transform& transform, const Mask* mask);

// The coverage of `path` over the canvas, multiplied into `outer` (which covers at least the
// canvas) when one is given.
// Nothing results when the transformed path is not finite (the caller keeps `outer`).
std::optional<Mask> clip_mask(const Canvas& canvas, agg::path_storage& path, core::FillRule rule,
               const Transform& transform, const Mask* outer);

// Receives one run of anti-aliased coverage: pixels x .. x + len − 1 of row y (page rows).
using SpanFn = std::function<void(uint32_t y, uint32_t x, uint32_t len, const uint8_t* covers)>;

// Calls `span` for every covered run of the path's fill inside the canvas. Returns false,
// calling nothing, when the transformed path is not finite.
bool fill_spans(const Canvas& canvas, agg::path_storage& path, core::FillRule rule,
                const Transform& transform, const SpanFn& span);

// Source-over of `layer` (the same pixels as `canvas`) at opacity in [0, 1].
void blend_layer(const Canvas& canvas, const Canvas& layer, float opacity);

// Whether a dash list is used: an even number of entries (at least two), none negative, and
// a finite positive sum.
bool dash_is_usable(const std::vector<float>& dash);

}  // namespace veltrano::raster
