#pragma once

// The PNG and APNG writer: 8-bit RGBA, non-interlaced. Rows are filtered and the filtered
// data deflated in 256 KiB pieces, both in parallel on the worker pool; the sync-flushed
// pieces join into one zlib stream.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace veltrano::raster {

// Throws veltrano::Error "pixel buffer is N bytes, expected M for W x H" (or "frame I is
// ..." when a frame index is given) unless len = stride·height.
void check_frame_len(size_t len, size_t stride, uint32_t width, uint32_t height,
                     std::optional<size_t> frame = std::nullopt);

// The complete zlib stream (78 9C, DEFLATE data, Adler-32) of the filtered rows.
std::vector<uint8_t> frame_zlib(std::span<const uint8_t> pixels, size_t stride,
                                uint32_t height);

// Chunk writers; each appends one chunk (length, type, data, CRC-32) to `out`.
void write_signature(std::vector<uint8_t>& out);
void write_chunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> data);
void write_ihdr(std::vector<uint8_t>& out, uint32_t width, uint32_t height);
void write_phys(std::vector<uint8_t>& out, uint32_t pixels_per_metre);
// One IDAT chunk; a stream longer than a chunk can hold continues in further IDAT chunks.
void write_idat(std::vector<uint8_t>& out, std::span<const uint8_t> zlib);
void write_iend(std::vector<uint8_t>& out);
void write_actl(std::vector<uint8_t>& out, uint32_t frames, uint32_t plays);
void write_fctl(std::vector<uint8_t>& out, uint32_t sequence, uint32_t width, uint32_t height,
                uint16_t delay_num, uint16_t delay_den);
void write_fdat(std::vector<uint8_t>& out, uint32_t sequence, std::span<const uint8_t> zlib);

// round(dpi / 0.0254) clamped to the u32 range.
uint32_t pixels_per_metre(double dpi);

// Premultiplied to straight alpha in place: c / (a/255) + 0.5, clamped and truncated;
// alpha 0 gives 0, 0, 0, 0 and alpha 255 is unchanged.
void unpremultiply(std::span<uint8_t> rgba);

// A whole PNG file of straight-alpha RGBA rows (signature, IHDR, pHYs, IDAT, IEND).
std::vector<uint8_t> encode_png(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                uint32_t pixels_per_metre);

}  // namespace veltrano::raster
