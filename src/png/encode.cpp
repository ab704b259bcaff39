/*
 * Builds PNG and APNG files from 8-bit RGBA rows. frame_zlib cuts the filtered stream into
 * fixed-size pieces, filters and deflates each on the worker pool, then wraps them with a zlib
 * header and one combined Adler-32. png_file and apng_file write the fixed chunks, then feed those
 * parts through ChunkRun into IDAT or fdAT chunks, freeing each part once it is written.
 * encode_png checks the buffer and chains both steps.
 */
#include "png/encode.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <libdeflate.h>
#include <zlib.h>

#include "core/error.hpp"
#include "parallel/pool.hpp"
#include "png/deflate_piece.hpp"
#include "png/filter.hpp"

namespace veltrano::png {

namespace {

// 256 KiB of the filtered stream per piece; a piece boundary may fall inside a row.
constexpr size_t kPieceBytes = 262'144;

struct Piece {
  std::vector<uint8_t> deflated;
  // 1 is the Adler-32 of no bytes, the neutral start for combining.
  uLong adler = 1;
  size_t length = 0;
};

// Appends every part to the run, releasing each once written.
void write_parts(ChunkRun& run, ZlibParts& zlib) {
  for (std::vector<uint8_t>& part : zlib.parts) {
    run.append(part);
    // Swapping with an empty vector frees the part's memory, which clear() would keep.
    std::vector<uint8_t>().swap(part);
  }
  run.finish();
}

}  // namespace

void check_frame_len(size_t len, size_t stride, uint32_t width, uint32_t height,
                     std::optional<size_t> frame) {
  const size_t expected = stride * height;
  if (len == expected) return;
  const std::string what = frame ? "frame " + std::to_string(*frame) : "pixel buffer";
  throw Error(what + " is " + std::to_string(len) + " bytes, expected " +
              std::to_string(expected) + " for " + std::to_string(width) + " x " +
              std::to_string(height));
}

size_t ZlibParts::size() const {
  size_t total = 0;
  for (const auto& part : parts) total += part.size();
  return total;
}

ZlibParts frame_zlib(std::span<const uint8_t> pixels, size_t stride, uint32_t height) {
  if (pixels.size() != stride * height) throw InternalError("frame_zlib: rows do not fit the buffer");
  // Each row gains its filter type byte: width 100 gives stride 400, and 10 rows give 4010 bytes.
  const size_t length = (stride + 1) * height;
  // Ceiling division, at least 1, so even zero rows yield one final piece; 600000 bytes make 3
  // pieces.
  const size_t pieces = std::max<size_t>(1, (length + kPieceBytes - 1) / kPieceBytes);
  std::vector<Piece> deflated = parallel::map_collect(pieces, [&](size_t i) {
    // Reused by each later piece on the same worker; sized for a full piece, and only the first
    // end − begin bytes are used.
    thread_local std::vector<uint8_t> filtered;
    const size_t begin = i * kPieceBytes;
    const size_t end = std::min(length, begin + kPieceBytes);
    filtered.resize(kPieceBytes);
    filtered_bytes(pixels, stride, begin, end, filtered.data());
    const auto data = std::span(filtered).first(end - begin);
    const uLong adler = libdeflate_adler32(1, data.data(), data.size());
    // Only the last piece may hold the final block; the rest end byte-aligned so that the deflated
    // pieces can simply be concatenated.
    return Piece{deflate_piece(data, i + 1 == pieces), adler, data.size()};
  });

  ZlibParts zlib;
  // Room for the header, every piece and the trailer.
  zlib.parts.reserve(pieces + 2);
  zlib.parts.push_back({0x78, 0x9C});
  uLong adler = 1;
  for (Piece& p : deflated) {
    // Combining depends on order, so the results must arrive in piece order, each with its own
    // length.
    adler = adler32_combine(adler, p.adler, z_off_t(p.length));
    zlib.parts.push_back(std::move(p.deflated));
  }
  // zlib stores the Adler-32 big-endian.
  zlib.parts.push_back({uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)});
  return zlib;
}

std::vector<uint8_t> png_file(ZlibParts zlib, uint32_t width, uint32_t height,
                              uint32_t pixels_per_metre, size_t max_chunk_data) {
  std::vector<uint8_t> png;
  // 8 signature, 25 IHDR (12 + 13), 21 pHYs (12 + 9) and 12 IEND bytes, plus the IDAT run.
  png.reserve(8 + 25 + 21 + 12 + ChunkRun::written_size(zlib.size(), false, max_chunk_data));
  write_signature(png);
  write_ihdr(png, width, height);
  write_phys(png, pixels_per_metre);
  ChunkRun idat(png, "IDAT", nullptr, max_chunk_data);
  write_parts(idat, zlib);
  write_iend(png);
  return png;
}

std::vector<uint8_t> apng_file(std::vector<ZlibParts> frames, uint32_t width, uint32_t height,
                               uint32_t pixels_per_metre, ApngTiming timing,
                               size_t max_chunk_data) {
  // As in png_file, plus 20 for acTL (12 + 8); each frame adds a 38-byte fcTL (12 + 26).
  size_t total = 8 + 25 + 21 + 20 + 12;
  for (size_t k = 0; k < frames.size(); ++k) {
    total += 38 + ChunkRun::written_size(frames[k].size(), k > 0, max_chunk_data);
  }
  std::vector<uint8_t> out;
  out.reserve(total);
  write_signature(out);
  write_ihdr(out, width, height);
  write_phys(out, pixels_per_metre);
  // A play count of 0 loops forever.
  write_actl(out, static_cast<uint32_t>(frames.size()), timing.infinite ? 0 : 1);
  // fcTL and fdAT chunks share one sequence, in file order.
  uint32_t sequence = 0;
  for (size_t k = 0; k < frames.size(); ++k) {
    write_fctl(out, sequence++, width, height, timing.delay_num, timing.delay_den);
    // IDAT takes no sequence number; fdAT runs get the counter that fcTL has just advanced.
    ChunkRun run(out, k == 0 ? "IDAT" : "fdAT", k == 0 ? nullptr : &sequence, max_chunk_data);
    write_parts(run, frames[k]);
  }
  write_iend(out);
  return out;
}

uint32_t pixels_per_metre(double dpi) {
  // 0.0254 m per inch: 96 dpi gives 3779.53, rounded to 3780.
  const double v = std::round(dpi / 0.0254);
  // Catches zero, negatives and NaN.
  if (!(v > 0)) return 0;
  return v >= 4294967295.0 ? 4294967295u : uint32_t(v);
}

void unpremultiply(std::span<uint8_t> rgba) {
  // Built once, 64 KiB; the alpha-0 row stays all zeros.
  static const auto table = [] {
    // table[a·256 + c]: the straight value of component c under alpha a.
    std::vector<uint8_t> t(256 * 256, 0);
    for (unsigned a = 1; a < 256; ++a) {
      for (unsigned c = 0; c < 256; ++c) {
        // E.g. c 64 under a 128: 64 / 0.502 + 0.5 = 128, truncated to 128.
        const float v = float(c) / (float(a) / 255.0f) + 0.5f;
        t[a * 256 + c] = uint8_t(std::clamp(v, 0.0f, 255.0f));
      }
    }
    return t;
  }();
  const size_t pixels = rgba.size() / 4;
  parallel::for_ranges(pixels, 65536, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      uint8_t* p = rgba.data() + i * 4;
      const unsigned a = p[3];
      if (a == 255) continue;
      const uint8_t* row = table.data() + a * 256;
      p[0] = row[p[0]];
      p[1] = row[p[1]];
      p[2] = row[p[2]];
    }
  });
}

std::vector<uint8_t> encode_png(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                uint32_t pixels_per_metre) {
  // Widened before multiplying so a large width cannot overflow 32 bits.
  const size_t stride = size_t{width} * 4;
  check_frame_len(rgba.size(), stride, width, height);
  return png_file(frame_zlib(rgba, stride, height), width, height, pixels_per_metre);
}

}  // namespace veltrano::png
