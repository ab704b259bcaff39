#pragma once

#include <cstdint>
#include <span>

#include "core/image_size.hpp"
#include "core/scene.hpp"
#include "raster/canvas.hpp"
#include "raster/draw.hpp"
#include "raster/pixmap.hpp"
#include "raster/render_cache.hpp"

namespace veltrano::raster {

enum class Banding {
  Automatic,  // parallel bands for large rasters with heavy scenes
  OneBand,    // the whole page in one pass on the calling thread
  Always,     // bands of about 32 rows whatever the size
};

using core::PixelSize;

// The raster size `render_pixmap` gives the scene at `scale`; throws its size errors.
PixelSize raster_size(const core::Scene& scene, double scale);

// Renders the scene at `scale` device pixels per point into premultiplied RGBA8, on opaque
// white or, if `transparent`, on transparent black. A non-positive or non-finite scale
// renders at 1. Every band draws with `rasterization`. Throws veltrano::Error for rasters
// above 4 GB.
Pixmap render_pixmap(const core::Scene& scene, bool transparent, double scale,
                     Banding banding = Banding::Automatic, Rasterization rasterization = {});

// The rendering cost estimate that decides whether a render is split into bands.
uint64_t scene_work(std::span<const core::Node> nodes, const core::Affine& page);

// Fills `cache` with what the bands of one render share (see RenderCache).
void build_render_cache(std::span<const core::Node> nodes, const core::Affine& page,
                        Rasterization rasterization, RenderCache& cache);

// The pixel size an image node is resampled to before it is drawn under `transform`:
// about its device size, capped at 16 M pixels; enlargements beyond 8× keep the native size.
PixelSize image_target_size(const core::ImageNode& node, const Transform& transform);

}  // namespace veltrano::raster
