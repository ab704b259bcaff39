/*
 * Encodes RGBA8 rows as PNG byte streams, with chunk writers for animated PNG as well. frame_zlib
 * filters each row with the cheapest of the five PNG filters, rows in parallel, then splits the
 * filtered bytes into 256 KiB pieces deflated in parallel and joins them into one zlib stream
 * whose Adler-32 is combined from the pieces' checksums. Each write_* function appends a complete
 * chunk with its length and CRC, and encode_png chains signature, IHDR, pHYs, IDAT and IEND in
 * that order. unpremultiply converts premultiplied pixels in place to straight alpha.
 */
#include "raster/png.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <string>

#include <libdeflate.h>
#include <zlib.h>

#include "core/error.hpp"
#include "parallel/pool.hpp"
#include "raster/deflate_piece.hpp"

namespace veltrano::raster {

namespace {

constexpr size_t kPieceBytes = 262'144;
constexpr size_t kMaxChunkData = 2'147'483'647;

void put_bytes(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) out.push_back(b);
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  put_bytes(out, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

void put_u16(std::vector<uint8_t>& out, uint16_t v) { put_bytes(out, {uint8_t(v >> 8), uint8_t(v)}); }

// |b| of the byte read as signed: the usual measure of how well a filtered row compresses.
inline unsigned cost(uint8_t b) { return unsigned(std::abs(int(int8_t(b)))); }

inline uint8_t paeth(uint8_t a, uint8_t b, uint8_t c) {
  // With predictor p = a + b - c, pa = |p - a| = |b - c|; example: a = 10, b = 20, c = 15 gives pa
  // = 5, pb = 5, pc = 0, so c is chosen.
  const int pa = std::abs(int(b) - int(c)), pb = std::abs(int(a) - int(c));
  const int pc = std::abs(int(a) + int(b) - 2 * int(c));
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The five filtered values of byte i; a, b, d are the left, upper and upper-left bytes.
struct Filtered {
  uint8_t none, sub, up, average, paeth;
};

inline Filtered filter_byte(uint8_t x, uint8_t a, uint8_t b, uint8_t d) {
  // The average is summed in unsigned before halving, so a = 200 and b = 100 predict 150 instead
  // of wrapping in 8 bits.
  return {x, uint8_t(x - a), uint8_t(x - b), uint8_t(x - ((unsigned(a) + b) >> 1)),
          uint8_t(x - paeth(a, b, d))};
}

// Writes the filter type byte and the row filtered with the cheapest of the five filters
// (the lowest type on a tie). The first pixel has no left neighbours: they count as zero.
void filter_row(const uint8_t* cur, const uint8_t* prev, size_t n, uint8_t* out) {
  uint64_t c[5] = {0, 0, 0, 0, 0};
  for (size_t i = 0; i < std::min<size_t>(n, 4); ++i) {
    const Filtered f = filter_byte(cur[i], 0, prev[i], 0);
    c[0] += cost(f.none), c[1] += cost(f.sub), c[2] += cost(f.up);
    c[3] += cost(f.average), c[4] += cost(f.paeth);
  }
  // Blocks keep the 32-bit sums from overflowing and the inner loop vectorizable.
  for (size_t block = 4; block < n; block += 4096) {
    const size_t end = std::min(n, block + 4096);
    uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    for (size_t i = block; i < end; ++i) {
      const Filtered f = filter_byte(cur[i], cur[i - 4], prev[i], prev[i - 4]);
      s0 += cost(f.none), s1 += cost(f.sub), s2 += cost(f.up);
      s3 += cost(f.average), s4 += cost(f.paeth);
    }
    c[0] += s0, c[1] += s1, c[2] += s2, c[3] += s3, c[4] += s4;
  }
  const int type = int(std::min_element(c, c + 5) - c);
  out[0] = uint8_t(type);
  uint8_t* dst = out + 1;
  auto emit = [&](auto pick) {
    for (size_t i = 0; i < std::min<size_t>(n, 4); ++i) {
      dst[i] = pick(filter_byte(cur[i], 0, prev[i], 0));
    }
    for (size_t i = 4; i < n; ++i) dst[i] = pick(filter_byte(cur[i], cur[i - 4], prev[i], prev[i - 4]));
  };
  switch (type) {
    case 0: std::copy(cur, cur + n, dst); break;
    case 1: emit([](const Filtered& f) { return f.sub; }); break;
    case 2: emit([](const Filtered& f) { return f.up; }); break;
    case 3: emit([](const Filtered& f) { return f.average; }); break;
    default: emit([](const Filtered& f) { return f.paeth; }); break;
  }
}

struct Piece {
  std::vector<uint8_t> deflated;
  // adler starts at 1, the Adler-32 of no bytes; length is the byte count adler32_combine needs.
  uLong adler = 1;
  size_t length = 0;
};

uint32_t chunk_crc(std::string_view type, std::span<const uint8_t> data) {
  // type must hold four characters: exactly four bytes of it are hashed, before the data.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
  // crc32 takes 32-bit lengths (chunks stay under 2^31 bytes) and a null buffer would
  // restart it.
  if (!data.empty()) crc = crc32(crc, data.data(), uInt(data.size()));
  return uint32_t(crc);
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

std::vector<uint8_t> frame_zlib(std::span<const uint8_t> pixels, size_t stride,
                                uint32_t height) {
  // encode_png checks the buffer first with check_frame_len; here a mismatch is treated as an
  // internal error.
  if (pixels.size() != stride * height) throw InternalError("frame_zlib: rows do not fit the buffer");
  const size_t row_bytes = stride + 1;
  // Each filtered row is one filter-type byte followed by stride filtered bytes.
  std::vector<uint8_t> filtered(row_bytes * height);
  const std::vector<uint8_t> zero_row(stride, 0);
  // About 64 KiB of output per task: width 1000 gives row_bytes 4001 and 16 rows. Rows run in any
  // order since each reads only unfiltered pixels.
  const size_t rows_per_chunk = std::max<size_t>(1, 65536 / row_bytes);
  parallel::for_ranges(height, rows_per_chunk, [&](size_t begin, size_t end) {
    for (size_t y = begin; y < end; ++y) {
      const uint8_t* cur = pixels.data() + y * stride;
      const uint8_t* prev = y == 0 ? zero_row.data() : cur - stride;
      filter_row(cur, prev, stride, filtered.data() + y * row_bytes);
    }
  });

  const size_t length = filtered.size();
  // At least one piece even with no rows, so the stream still has a last piece; 600000 bytes make
  // 3 pieces.
  const size_t pieces = std::max<size_t>(1, (length + kPieceBytes - 1) / kPieceBytes);
  std::vector<Piece> deflated = parallel::map_collect(pieces, [&](size_t i) {
    const size_t begin = i * kPieceBytes;
    const size_t end = std::min(length, begin + kPieceBytes);
    const auto data = std::span(filtered).subspan(begin, end - begin);
    const uLong adler = libdeflate_adler32(1, data.data(), data.size());
    // Only the last piece is passed true, marking where the deflate stream ends.
    return Piece{deflate_piece(data, i + 1 == pieces), adler, data.size()};
  });

  // Six bytes beyond the pieces: the two-byte zlib header and the four-byte Adler-32 trailer.
  size_t total = 6;
  for (const Piece& p : deflated) total += p.deflated.size();
  std::vector<uint8_t> zlib;
  zlib.reserve(total);
  put_bytes(zlib, {0x78, 0x9C});
  uLong adler = 1;
  for (const Piece& p : deflated) {
    zlib.insert(zlib.end(), p.deflated.begin(), p.deflated.end());
    // Combining in piece order gives the checksum of the whole filtered buffer without reading it
    // again.
    adler = adler32_combine(adler, p.adler, z_off_t(p.length));
  }
  put_u32(zlib, uint32_t(adler));
  return zlib;
}

void write_signature(std::vector<uint8_t>& out) {
  put_bytes(out, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A});
}

void write_chunk(std::vector<uint8_t>& out, std::string_view type,
                 std::span<const uint8_t> data) {
  put_u32(out, uint32_t(data.size()));
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  put_u32(out, chunk_crc(type, data));
}

void write_ihdr(std::vector<uint8_t>& out, uint32_t width, uint32_t height) {
  std::vector<uint8_t> data;
  put_u32(data, width);
  put_u32(data, height);
  // Bit depth 8 and colour type 6 (RGBA), then default compression, default filtering and no
  // interlace.
  put_bytes(data, {8, 6, 0, 0, 0});
  write_chunk(out, "IHDR", data);
}

void write_phys(std::vector<uint8_t>& out, uint32_t pixels_per_metre) {
  std::vector<uint8_t> data;
  put_u32(data, pixels_per_metre);
  put_u32(data, pixels_per_metre);
  data.push_back(1);
  write_chunk(out, "pHYs", data);
}

void write_idat(std::vector<uint8_t>& out, std::span<const uint8_t> zlib) {
  // A do-while, so even an empty stream writes one IDAT chunk.
  do {
    const size_t n = std::min(zlib.size(), kMaxChunkData);
    write_chunk(out, "IDAT", zlib.first(n));
    zlib = zlib.subspan(n);
  } while (!zlib.empty());
}

void write_iend(std::vector<uint8_t>& out) { write_chunk(out, "IEND", {}); }

void write_actl(std::vector<uint8_t>& out, uint32_t frames, uint32_t plays) {
  std::vector<uint8_t> data;
  put_u32(data, frames);
  put_u32(data, plays);
  write_chunk(out, "acTL", data);
}

void write_fctl(std::vector<uint8_t>& out, uint32_t sequence, uint32_t width, uint32_t height,
                uint16_t delay_num, uint16_t delay_den) {
  std::vector<uint8_t> data;
  put_u32(data, sequence);
  put_u32(data, width);
  put_u32(data, height);
  put_u32(data, 0);
  put_u32(data, 0);
  put_u16(data, delay_num);
  put_u16(data, delay_den);
  put_bytes(data, {0, 0});  // dispose none, blend source
  write_chunk(out, "fcTL", data);
}

void write_fdat(std::vector<uint8_t>& out, uint32_t sequence, std::span<const uint8_t> zlib) {
  std::vector<uint8_t> data;
  data.reserve(zlib.size() + 4);
  put_u32(data, sequence);
  data.insert(data.end(), zlib.begin(), zlib.end());
  write_chunk(out, "fdAT", data);
}

uint32_t pixels_per_metre(double dpi) {
  // A metre is 1/0.0254 inches: 300 dpi gives round(11811.02) = 11811. NaN and non-positive
  // results give 0; huge ones clamp to the 32-bit maximum.
  const double v = std::round(dpi / 0.0254);
  if (!(v > 0)) return 0;
  return v >= 4294967295.0 ? 4294967295u : uint32_t(v);
}

void unpremultiply(std::span<uint8_t> rgba) {
  // Built once on first use: 256 rows of 256 bytes. Alpha 0 keeps its row of zeros, so fully
  // transparent pixels become black.
  static const auto table = [] {
    // table[a·256 + c]: the straight value of component c under alpha a.
    std::vector<uint8_t> t(256 * 256, 0);
    for (unsigned a = 1; a < 256; ++a) {
      for (unsigned c = 0; c < 256; ++c) {
        // Example: a = 128, c = 64 gives 64 / (128/255) + 0.5 = 128; components above their alpha
        // clamp to 255.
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
  const size_t stride = size_t{width} * 4;
  // A buffer of the wrong length throws Error with both sizes before any encoding work.
  check_frame_len(rgba.size(), stride, width, height);
  const std::vector<uint8_t> zlib = frame_zlib(rgba, stride, height);
  std::vector<uint8_t> png;
  png.reserve(zlib.size() + 128);
  write_signature(png);
  write_ihdr(png, width, height);
  write_phys(png, pixels_per_metre);
  write_idat(png, zlib);
  write_iend(png);
  return png;
}

}  // namespace veltrano::raster
