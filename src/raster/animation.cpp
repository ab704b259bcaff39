/*
 * Encodes a sequence of scenes as an animated GIF or APNG. Both paths first compute every frame's
 * pixel size, rejecting an empty sequence and frames whose size differs from the first, so nothing
 * is rendered when the whole sequence would fail. Each frame is then rendered and converted in its
 * own parallel task: colour-indexed for GIF, or zlib-compressed for APNG. The encoder then
 * assembles the results into one file.
 */
#include "raster/animation.hpp"

#include "core/error.hpp"
#include "gif/gif_encode.hpp"
#include "gif/gif_frame.hpp"
#include "parallel/pool.hpp"
#include "png/encode.hpp"
#include "raster/render.hpp"

#include <cmath>
#include <string>

namespace veltrano::raster {

namespace {

// GIF stores the frame width and height in 16-bit fields, so 65535 is the largest side.
constexpr uint32_t kGifLimit = 65535;

// Rendering fails only on the raster's size, so checking every frame's size first reports
// what rendering them all would; each frame is then drawn and converted in one task, and
// only the frames in flight hold their pixels.
std::vector<PixelSize> frame_sizes(std::span<const core::Scene* const> scenes, double scale) {
  // Rejecting an empty sequence here keeps the callers' sizes.front() valid.
  if (scenes.empty()) throw Error("animation needs at least one frame");
  std::vector<PixelSize> sizes;
  sizes.reserve(scenes.size());
  for (const core::Scene* scene : scenes) sizes.push_back(raster_size(*scene, scale));
  return sizes;
}

std::string size_mismatch(PixelSize first, PixelSize frame) {
  return "every animation frame must be " + std::to_string(first.width) + " x " +
         std::to_string(first.height) + " px, got " + std::to_string(frame.width) + " x " +
         std::to_string(frame.height);
}

}  // namespace

std::vector<uint8_t> scenes_to_gif(std::span<const core::Scene* const> scenes, double scale,
                                   uint16_t delay_cs, bool infinite) {
  const std::vector<PixelSize> sizes = frame_sizes(scenes, scale);
  const PixelSize first = sizes.front();
  // Checking only the first frame suffices because the loop below rejects any frame that differs
  // from it; the bound also makes the uint16_t casts at encoding exact.
  if (first.width > kGifLimit || first.height > kGifLimit) {
    throw Error("a GIF frame can be at most 65535 x 65535 px; this animation is " +
                std::to_string(first.width) + " x " + std::to_string(first.height) +
                ". Reduce the figure size or the dpi, or save an APNG (`.png`), which has no "
                "such limit.");
  }
  for (const PixelSize& size : sizes) {
    if (size != first) throw Error(size_mismatch(first, size));
  }
  const auto indexed = parallel::map_collect(scenes.size(), [&](size_t i) {
    return gif::index_rgba_frame(render_pixmap(*scenes[i], false, scale).data);
  });
  return gif::encode_gif(indexed, static_cast<uint16_t>(first.width),
                         static_cast<uint16_t>(first.height), delay_cs, infinite);
}

std::vector<uint8_t> scenes_to_apng(std::span<const core::Scene* const> scenes, double dpi,
                                    uint16_t delay_num, uint16_t delay_den, bool infinite) {
  // For example, a dpi of 0 or NaN becomes 72, giving 1 device pixel per point; a dpi of 144 gives
  // 2.
  if (!(std::isfinite(dpi) && dpi > 0)) dpi = 72;
  const std::vector<PixelSize> sizes = frame_sizes(scenes, dpi / 72);
  const PixelSize first = sizes.front();
  for (size_t k = 0; k < sizes.size(); ++k) {
    if (sizes[k] != first) {
      // Unlike the GIF path, this message names the offending frame, counting from 0.
      throw Error(size_mismatch(first, sizes[k]) + " at frame " + std::to_string(k));
    }
  }
  // RGBA rows with no padding, so a 640 px wide frame has a stride of 2560 bytes; each rendered
  // frame's length is checked against this stride and the first frame's height before its rows are
  // compressed.
  const size_t stride = size_t{first.width} * 4;
  std::vector<png::ZlibParts> streams = parallel::map_collect(scenes.size(), [&](size_t k) {
    const Pixmap frame = render_pixmap(*scenes[k], false, dpi / 72);
    png::check_frame_len(frame.data.size(), stride, first.width, first.height, k);
    return png::frame_zlib(frame.data, stride, first.height);
  });
  return png::apng_file(std::move(streams), first.width, first.height,
                        png::pixels_per_metre(dpi), {delay_num, delay_den, infinite});
}

}  // namespace veltrano::raster
