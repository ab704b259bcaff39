#pragma once

// The PNG and APNG writer: 8-bit RGBA, non-interlaced. Rows are filtered and deflated in
// 256 KiB pieces of the filtered stream, in parallel on the worker pool, each piece filtered
// just before it is deflated, so no filtered copy of the whole raster exists; the
// sync-flushed pieces form one zlib stream.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "png/chunks.hpp"

namespace veltrano::png {

// Throws veltrano::Error "pixel buffer is N bytes, expected M for W x H" (or "frame I is
// ..." when a frame index is given) unless len = stride·height.
void check_frame_len(size_t len, size_t stride, uint32_t width, uint32_t height,
                     std::optional<size_t> frame = std::nullopt);

// A complete zlib stream (78 9C, DEFLATE data, Adler-32) kept as the parts it was made in,
// so that writing it into chunks needs no joined copy.
struct ZlibParts {
  std::vector<std::vector<uint8_t>> parts;
  size_t size() const;
};

// The zlib stream of the filtered rows.
ZlibParts frame_zlib(std::span<const uint8_t> pixels, size_t stride, uint32_t height);

// A whole PNG file (signature, IHDR, pHYs, IDAT, IEND) of a frame's zlib stream; each part
// is released once written. IDAT chunks hold at most `max_chunk_data` bytes each.
std::vector<uint8_t> png_file(ZlibParts zlib, uint32_t width, uint32_t height,
                              uint32_t pixels_per_metre, size_t max_chunk_data = kMaxChunkData);

struct ApngTiming {
  uint16_t delay_num = 1, delay_den = 1;  // each frame shows for delay_num / delay_den s
  bool infinite = true;
};

// A whole APNG file of frames of one size: the first frame's stream in IDAT chunks, every
// later one in fdAT chunks, each chunk holding at most `max_chunk_data` bytes.
std::vector<uint8_t> apng_file(std::vector<ZlibParts> frames, uint32_t width, uint32_t height,
                               uint32_t pixels_per_metre, ApngTiming timing,
                               size_t max_chunk_data = kMaxChunkData);

// round(dpi / 0.0254) clamped to the u32 range.
uint32_t pixels_per_metre(double dpi);

// Premultiplied to straight alpha in place: c / (a/255) + 0.5, clamped and truncated;
// alpha 0 gives 0, 0, 0, 0 and alpha 255 is unchanged.
void unpremultiply(std::span<uint8_t> rgba);

// A whole PNG file of straight-alpha RGBA rows.
std::vector<uint8_t> encode_png(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                uint32_t pixels_per_metre);

}  // namespace veltrano::png
