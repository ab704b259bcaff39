#include "raster/animation.hpp"

#include "core/error.hpp"
#include "gif/gif_encode.hpp"
#include "gif/gif_frame.hpp"
#include "parallel/pool.hpp"
#include "raster/png.hpp"
#include "raster/render.hpp"

#include <cmath>
#include <string>

namespace veltrano::raster {

namespace {

constexpr uint32_t kGifLimit = 65535;
constexpr int kGifSampleFactor = 10;

std::vector<Pixmap> render_frames(std::span<const core::Scene* const> scenes, double scale) {
  if (scenes.empty()) throw Error("animation needs at least one frame");
  return parallel::map_collect(scenes.size(), [&](size_t i) {
    return render_pixmap(*scenes[i], false, scale);
  });
}

std::string size_mismatch(const Pixmap& first, const Pixmap& frame) {
  return "every animation frame must be " + std::to_string(first.width) + " x " +
         std::to_string(first.height) + " px, got " + std::to_string(frame.width) + " x " +
         std::to_string(frame.height);
}

}  // namespace

std::vector<uint8_t> scenes_to_gif(std::span<const core::Scene* const> scenes, double scale,
                                   uint16_t delay_cs, bool infinite) {
  const std::vector<Pixmap> frames = render_frames(scenes, scale);
  const Pixmap& first = frames.front();
  if (first.width > kGifLimit || first.height > kGifLimit) {
    throw Error("a GIF frame can be at most 65535 x 65535 px; this animation is " +
                std::to_string(first.width) + " x " + std::to_string(first.height) +
                ". Reduce the figure size or the dpi, or save an APNG (`.png`), which has no "
                "such limit.");
  }
  const auto indexed = parallel::map_collect(frames.size(), [&](size_t i) {
    const Pixmap& frame = frames[i];
    if (frame.width != first.width || frame.height != first.height) {
      throw Error(size_mismatch(first, frame));
    }
    return gif::index_rgba_frame(frame.data, kGifSampleFactor);
  });
  return gif::encode_gif(indexed, static_cast<uint16_t>(first.width),
                         static_cast<uint16_t>(first.height), delay_cs, infinite);
}

std::vector<uint8_t> scenes_to_apng(std::span<const core::Scene* const> scenes, double dpi,
                                    uint16_t delay_num, uint16_t delay_den, bool infinite) {
  if (!(std::isfinite(dpi) && dpi > 0)) dpi = 72;
  const std::vector<Pixmap> frames = render_frames(scenes, dpi / 72);
  const Pixmap& first = frames.front();
  for (size_t k = 0; k < frames.size(); ++k) {
    if (frames[k].width != first.width || frames[k].height != first.height) {
      throw Error(size_mismatch(first, frames[k]) + " at frame " + std::to_string(k));
    }
  }
  for (size_t k = 0; k < frames.size(); ++k) {
    check_frame_len(frames[k].data.size(), first.stride(), first.width, first.height, k);
  }
  const auto streams = parallel::map_collect(frames.size(), [&](size_t k) {
    return frame_zlib(frames[k].data, first.stride(), first.height);
  });

  size_t total = 128;
  for (const auto& stream : streams) total += stream.size() + 64;
  std::vector<uint8_t> out;
  out.reserve(total);
  write_signature(out);
  write_ihdr(out, first.width, first.height);
  write_phys(out, pixels_per_metre(dpi));
  write_actl(out, static_cast<uint32_t>(frames.size()), infinite ? 0 : 1);
  for (size_t k = 0; k < streams.size(); ++k) {
    const auto sequence = static_cast<uint32_t>(k == 0 ? 0 : 2 * k - 1);
    write_fctl(out, sequence, first.width, first.height, delay_num, delay_den);
    if (k == 0) {
      write_idat(out, streams[k]);
    } else {
      write_fdat(out, sequence + 1, streams[k]);
    }
  }
  write_iend(out);
  return out;
}

}  // namespace veltrano::raster
