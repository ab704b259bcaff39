#pragma once

// Image nodes: pixels resampled to about their device size, premultiplied, then drawn with
// nearest-neighbour sampling under the node's transform.

#include <cstdint>
#include <optional>

#include "core/scene.hpp"
#include "raster/canvas.hpp"
#include "raster/draw.hpp"
#include "raster/pixmap.hpp"
#include "raster/render_cache.hpp"

namespace veltrano::raster {

// The image at width × height pixels (resampled unless that is its own size), premultiplied.
// None when a side is zero or the pixel buffer does not hold exactly that many pixels.
std::optional<Pixmap> image_pixmap(const core::ImageData& image, uint32_t width, uint32_t height);

// Source-over of `pixmap` with its pixel (u, v) at `transform`(u, v), nearest-neighbour,
// anti-aliased at its outline, through the mask.
void draw_pixmap(const Canvas& canvas, const Pixmap& pixmap, const Transform& transform,
                 const Mask* mask);

void render_image(const Canvas& canvas, const core::ImageNode& node, const Transform& transform,
                  const Mask* mask, const RenderCache* cache);

}  // namespace veltrano::raster
