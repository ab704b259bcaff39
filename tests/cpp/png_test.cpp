/*
 * Checks the PNG and APNG encoder piece by piece against zlib, libdeflate and an independent
 * reader. The local helpers redo what a reader does: they inflate zlib data, join ZlibParts, undo
 * row filters, walk chunks checking each CRC-32, and find a raw deflate stream's final block by
 * letting zlib's inflate stop at every block boundary. The tests check that final_block finds that
 * same block, that deflate_piece outputs join into one valid stream, and that filtered_bytes gives
 * each row its cheapest filter. They also check that frame_zlib round-trips rows split anywhere,
 * and that ChunkRun and apng_file split data into numbered chunks that read back whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include <libdeflate.h>
#include <zlib.h>

#include "core/error.hpp"
#include "png/deflate_blocks.hpp"
#include "png/deflate_piece.hpp"
#include "png/encode.hpp"
#include "png/filter.hpp"

using namespace veltrano;

namespace {

std::vector<uint8_t> inflate_all(std::span<const uint8_t> zlib, size_t expected) {
  // The 16 spare bytes let slightly longer output still inflate, so it shows up as a size mismatch
  // in the caller.
  std::vector<uint8_t> out(expected + 16);
  uLongf out_len = out.size();
  EXPECT_EQ(uncompress(out.data(), &out_len, zlib.data(), zlib.size()), Z_OK);
  out.resize(out_len);
  return out;
}

std::vector<uint8_t> joined(const png::ZlibParts& zlib) {
  std::vector<uint8_t> out;
  for (const auto& part : zlib.parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

std::vector<uint8_t> noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> out(n);
  // A linear congruential generator keeps the top 8 bits of each 32-bit state, so a seed always
  // gives the same bytes.
  for (uint8_t& b : out) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  return out;
}

// The pixels of a filtered stream, undoing each row's filter as a PNG reader does.
std::vector<uint8_t> unfilter(std::span<const uint8_t> data, size_t stride, size_t height) {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> prev(stride, 0), row(stride);
  for (size_t y = 0; y < height; ++y) {
    // Each filtered row is a type byte followed by stride bytes; the left neighbor is 4 bytes back
    // because pixels are RGBA, and the first row predicts from a zero row.
    const uint8_t type = data[y * (stride + 1)];
    const uint8_t* f = &data[y * (stride + 1) + 1];
    for (size_t i = 0; i < stride; ++i) {
      const int a = i >= 4 ? row[i - 4] : 0, b = prev[i], c = i >= 4 ? prev[i - 4] : 0;
      int pred = 0;
      switch (type) {
        case 1: pred = a; break;
        case 2: pred = b; break;
        case 3: pred = (a + b) / 2; break;
        case 4: {
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          // Paeth picks a, then b, then c on ties, as PNG readers do; Average above truncates.
          pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        // Type 0, or any other value, adds no prediction.
        default: break;
      }
      row[i] = uint8_t(f[i] + pred);
    }
    pixels.insert(pixels.end(), row.begin(), row.end());
    prev = row;
  }
  return pixels;
}

uint32_t read_u32(const uint8_t* p) {
  // PNG stores integers big-endian.
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
};

// The chunks that follow `at`, each checked against its CRC-32.
std::vector<Chunk> read_chunks(std::span<const uint8_t> file, size_t at = 0) {
  std::vector<Chunk> chunks;
  while (at < file.size()) {
    EXPECT_LE(at + 12, file.size());
    // The EXPECT reports a truncated chunk and the break stops reading past the end.
    if (at + 12 > file.size()) break;
    const uint32_t length = read_u32(&file[at]);
    EXPECT_LE(at + 12 + length, file.size());
    if (at + 12 + length > file.size()) break;
    // The CRC covers the 4 type bytes and the data, not the length field.
    const uLong crc = crc32(0, &file[at + 4], uInt(length + 4));
    EXPECT_EQ(read_u32(&file[at + 8 + length]), crc) << "chunk at " << at;
    chunks.push_back({std::string(file.begin() + long(at + 4), file.begin() + long(at + 8)),
                      std::vector<uint8_t>(file.begin() + long(at + 8), file.begin() + long(at + 8 + length))});
    at += 12 + length;
  }
  return chunks;
}

// Where zlib's inflate finds the final block of a raw stream: it stops at every block
// boundary and tells how many bits of the last byte it read are unused.
png::BitSpan final_block_by_inflating(std::span<const uint8_t> stream) {
  z_stream z{};
  // A window of −15 means raw deflate with no zlib header or trailer.
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::vector<uint8_t> sink(1 << 16);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = uInt(stream.size());
  size_t block_begin = 0;
  png::BitSpan found{};
  for (;;) {
    z.next_out = sink.data();
    z.avail_out = uInt(sink.size());
    // With Z_BLOCK, inflate returns at block boundaries. Bit 128 of data_type marks such a stop
    // and bit 64 marks the last block; the low 6 bits count the unused bits of the last byte read.
    const int status = inflate(&z, Z_BLOCK);
    if (status != Z_OK && status != Z_STREAM_END) {
      ADD_FAILURE() << "inflate failed";
      break;
    }
    if ((z.data_type & 128) == 0) continue;
    // For example, 10 bytes consumed with 3 bits unused puts the boundary at bit 77.
    const size_t bit = (stream.size() - z.avail_in) * 8 - size_t(z.data_type & 63);
    if (z.data_type & 64) {
      found = {block_begin, bit};
      break;
    }
    block_begin = bit;
  }
  inflateEnd(&z);
  return found;
}

std::vector<uint8_t> zlib_raw(std::span<const uint8_t> data, int level, int strategy,
                              size_t flush_every) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  // Adds a margin over deflateBound for the extra bytes each full flush adds.
  std::vector<uint8_t> out(deflateBound(&z, uLong(data.size())) + 64 * (data.size() / flush_every + 1));
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  // Each Z_FULL_FLUSH ends a block at a piece boundary, so small flush_every values give many
  // blocks (stored blocks at level 0). Empty input is finished at once because 0 + 0 equals its
  // size.
  for (size_t at = 0;; at += flush_every) {
    const size_t n = std::min(flush_every, data.size() - at);
    z.next_in = const_cast<Bytef*>(data.data() + at);
    z.avail_in = uInt(n);
    const bool last = at + n == data.size();
    EXPECT_EQ(deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH), last ? Z_STREAM_END : Z_OK);
    if (last) break;
  }
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

std::vector<uint8_t> libdeflate_raw(std::span<const uint8_t> data, int level) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  std::vector<uint8_t> out(libdeflate_deflate_compress_bound(c, data.size()));
  out.resize(libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

std::vector<uint8_t> sample_text(size_t n, size_t k) {
  std::vector<uint8_t> text;
  // Picks characters of a 14-character phrase with stride k and adds i mod 3, so each k repeats in
  // a different pattern.
  for (size_t i = 0; i < n; ++i) text.push_back(uint8_t("plot the data "[i * k % 14] + i % 3));
  return text;
}

}  // namespace

TEST(FinalBlock, AgreesWithInflateOnEveryKindOfBlock) {
  // Stored, fixed and dynamic blocks, single and many per stream, from two compressors.
  std::vector<std::vector<uint8_t>> inputs{{}, {42}, std::vector<uint8_t>(70'000, 7),
                                           noise(100'000, 5)};
  for (size_t k = 1; k < 12; ++k) inputs.push_back(sample_text(k * 2'917, k));
  std::vector<uint8_t> mixed = sample_text(300'000, 5);
  const auto loud = noise(50'000, 9);
  // Noise in the middle of text makes the compressors change block types inside one stream.
  mixed.insert(mixed.begin() + 120'000, loud.begin(), loud.end());
  inputs.push_back(mixed);
  // Byte k half as frequent as byte k − 1: literal codes up to the 15-bit limit.
  std::vector<uint8_t> skewed(400'000);
  uint32_t seed = 11;
  for (uint8_t& b : skewed) {
    seed = seed * 1664525u + 1013904223u;
    // Setting bit 24 caps the count at 24 when the 24 random bits are all zero.
    b = uint8_t(std::countr_zero((seed >> 8) | (1u << 24)));
  }
  inputs.push_back(skewed);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const auto& input = inputs[i];
    std::vector<std::vector<uint8_t>> streams;
    // The streams are libdeflate at levels 1, 6 and 12; zlib stored blocks every 40,000 bytes;
    // zlib fixed-code blocks with no flushes; and zlib level 9 flushed every 17,000 bytes.
    for (int level : {1, 6, 12}) streams.push_back(libdeflate_raw(input, level));
    streams.push_back(zlib_raw(input, 0, Z_DEFAULT_STRATEGY, 40'000));
    streams.push_back(zlib_raw(input, 6, Z_FIXED, 1 << 30));
    streams.push_back(zlib_raw(input, 9, Z_DEFAULT_STRATEGY, 17'000));
    for (size_t s = 0; s < streams.size(); ++s) {
      // A BitSpan's begin and end are bit positions inside the stream.
      const png::BitSpan ours = png::final_block(streams[s]);
      const png::BitSpan expected = final_block_by_inflating(streams[s]);
      EXPECT_EQ(ours.begin, expected.begin) << "input " << i << " stream " << s;
      EXPECT_EQ(ours.end, expected.end) << "input " << i << " stream " << s;
    }
  }
}

TEST(FinalBlock, RejectsCutAndCorruptStreams) {
  const std::vector<uint8_t> stream = libdeflate_raw(sample_text(20'000, 3), 6);
  const std::vector<uint8_t> cut(stream.begin(), stream.begin() + long(stream.size() / 2));
  EXPECT_THROW(png::final_block(cut), InternalError);
  std::vector<uint8_t> reserved_type = stream;
  // The block type is in bits 1–2 of the first byte, after the final-block bit, so OR-ing 6 sets
  // both.
  reserved_type[0] |= 6;  // block type 3
  EXPECT_THROW(png::final_block(reserved_type), InternalError);
}

TEST(DeflatePiece, PiecesCompressedApartInflateAsOneStream) {
  // Pieces of every kind the compressor treats differently: empty, tiny, incompressible
  // (stored blocks), runs, and text of many lengths so the final blocks end at every bit.
  std::vector<std::vector<uint8_t>> pieces{{}, {42}, std::vector<uint8_t>(70'000, 7)};
  uint32_t state = 99;
  std::vector<uint8_t> noise(100'000);
  for (uint8_t& b : noise) b = uint8_t((state = state * 1664525u + 1013904223u) >> 24);
  pieces.push_back(noise);
  for (size_t n = 1; n < 40; ++n) {
    std::vector<uint8_t> text;
    for (size_t i = 0; i < n * 331; ++i) text.push_back(uint8_t("plot the data "[i * n % 14] + i % 3));
    pieces.push_back(text);
  }
  std::vector<uint8_t> joined, expected;
  for (size_t i = 0; i < pieces.size(); ++i) {
    // Only the last piece is marked final, and the pieces are joined byte by byte, so each earlier
    // piece must end at a whole byte without a final block.
    const auto part = png::deflate_piece(pieces[i], i + 1 == pieces.size());
    joined.insert(joined.end(), part.begin(), part.end());
    expected.insert(expected.end(), pieces[i].begin(), pieces[i].end());
  }
  z_stream z{};
  ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
  // One spare byte lets any extra output show up in the comparison below.
  std::vector<uint8_t> out(expected.size() + 1);
  z.next_in = joined.data();
  z.avail_in = uInt(joined.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u);  // the stream ends with the last piece
  out.resize(out.size() - z.avail_out);
  inflateEnd(&z);
  EXPECT_TRUE(out == expected);
}

// The filter a row should take: the lowest sum of |filtered byte| read as signed, the
// lowest type on a tie.
uint8_t reference_filter(const uint8_t* cur, const uint8_t* prev, size_t stride) {
  uint64_t cost[5] = {0, 0, 0, 0, 0};
  for (size_t i = 0; i < stride; ++i) {
    const int a = i >= 4 ? cur[i - 4] : 0, b = prev[i], c = i >= 4 ? prev[i - 4] : 0;
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    const int predicted[5] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
    // A filtered byte read as signed costs its magnitude: 0xFF costs 1 and 0x80 costs 128.
    for (int k = 0; k < 5; ++k) cost[k] += uint64_t(std::abs(int(int8_t(uint8_t(cur[i] - predicted[k])))));
  }
  // min_element returns the first minimum, which gives the lowest filter type on a tie.
  return uint8_t(std::min_element(cost, cost + 5) - cost);
}

TEST(FilteredBytes, EveryRowTakesItsCheapestFilter) {
  // Rows of background with a few marks, rows equal to the one above, noise, extreme bytes
  // (0x80 filters to the largest magnitude) and gradients, at widths that leave every
  // remainder of the 32-byte steps.
  for (uint32_t width : {1u, 3u, 8u, 9u, 31u, 257u, 1000u}) {
    const size_t stride = size_t{width} * 4, height = 40;
    std::vector<uint8_t> pixels(stride * height, 255);
    const std::vector<uint8_t> grain = noise(pixels.size(), width + 3);
    for (size_t y = 0; y < height; ++y) {
      uint8_t* row = &pixels[y * stride];
      switch (y % 8) {
        // Rows cycle through eight kinds: sparse marks on 255, a copy of the row above, noise,
        // 0x80/0x7F bytes, a gradient, noise in 120..135, plain 255, and a row derived from the
        // one above.
        case 0: for (size_t x = 0; x < stride; x += 37) row[x] = grain[y * stride + x]; break;
        case 1: std::copy(row - stride, row, row); break;
        case 2: std::copy(&grain[y * stride], &grain[y * stride] + stride, row); break;
        case 3: for (size_t x = 0; x < stride; ++x) row[x] = x % 3 ? 0x80 : 0x7F; break;
        case 4: for (size_t x = 0; x < stride; ++x) row[x] = uint8_t(x / 4 + y); break;
        case 5: for (size_t x = 0; x < stride; ++x) row[x] = uint8_t(grain[y * stride + x] / 16 + 120); break;
        case 6: break;
        default: for (size_t x = 0; x < stride; ++x) row[x] = uint8_t(255 - row[x - stride] / 2); break;
      }
    }
    // The output is a type byte then the filtered row, repeated for each row: (stride + 1) ×
    // height bytes.
    std::vector<uint8_t> filtered((stride + 1) * height);
    png::filtered_bytes(pixels, stride, 0, filtered.size(), filtered.data());
    const std::vector<uint8_t> zero(stride, 0);
    for (size_t y = 0; y < height; ++y) {
      const uint8_t* cur = &pixels[y * stride];
      // The first row is compared against a zero row, as PNG predicts it.
      EXPECT_EQ(filtered[y * (stride + 1)], reference_filter(cur, y ? cur - stride : zero.data(), stride))
          << "width " << width << " row " << y;
    }
    EXPECT_TRUE(unfilter(filtered, stride, height) == pixels) << width;
  }
}

TEST(FrameZlib, PiecesSplitRowsAnywhereAndDecodeToTheInput) {
  // 4095 and 4096 px rows put a piece boundary (262,144 filtered bytes) just after and just
  // inside a row; 70,000 px rows are longer than a piece. Rows of different content make
  // every row pick a different filter.
  for (uint32_t width : {4095u, 4096u, 70'000u}) {
    const size_t stride = size_t{width} * 4;
    const size_t height = 16;
    std::vector<uint8_t> pixels(stride * height);
    const std::vector<uint8_t> grain = noise(pixels.size(), width);
    for (size_t i = 0; i < pixels.size(); ++i) {
      const size_t y = i / stride, x = i % stride;
      // Rows alternate between a pattern from the byte index, a gradient along the row and
      // low-valued noise.
      pixels[i] = y % 3 == 0 ? uint8_t(i * 7 + i / 13) : y % 3 == 1 ? uint8_t(x / 64 + y) : grain[i] / 8;
    }
    const png::ZlibParts parts = png::frame_zlib(pixels, stride, uint32_t(height));
    const std::vector<uint8_t> zlib = joined(parts);
    // parts.size() must equal the total byte count of all parts.
    EXPECT_EQ(parts.size(), zlib.size());
    ASSERT_GE(zlib.size(), 6u);
    // 0x78 0x9C is the standard zlib header for deflate with a 32 KiB window.
    EXPECT_EQ(zlib[0], 0x78);
    EXPECT_EQ(zlib[1], 0x9C);
    const std::vector<uint8_t> data = inflate_all(zlib, (stride + 1) * height);
    ASSERT_EQ(data.size(), (stride + 1) * height);
    // The trailer is the big-endian Adler-32 of the filtered bytes, with the running value
    // starting at 1.
    EXPECT_EQ(read_u32(&zlib[zlib.size() - 4]), adler32(1, data.data(), uInt(data.size())));
    EXPECT_TRUE(unfilter(data, stride, height) == pixels) << width;
  }
}

TEST(CheckFrameLen, NamesTheBufferOrTheFrame) {
  // 16 bytes are exactly two rows of 8 for a 2 × 2 frame; one byte less throws, and the message
  // names the frame when its index is given.
  EXPECT_NO_THROW(png::check_frame_len(16, 8, 2, 2));
  try {
    png::check_frame_len(15, 8, 2, 2);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "pixel buffer is 15 bytes, expected 16 for 2 x 2");
  }
  try {
    png::check_frame_len(15, 8, 2, 2, 3);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "frame 3 is 15 bytes, expected 16 for 2 x 2");
  }
}

TEST(ChunkWriters, FctlHas26DataBytesAndValidCrc) {
  std::vector<uint8_t> out;
  png::write_fctl(out, 7, 3, 2, 1, 25);
  ASSERT_EQ(out.size(), 4u + 4 + 26 + 4);
  EXPECT_EQ(std::string(out.begin() + 4, out.begin() + 8), "fcTL");
  const uLong crc = crc32(0, out.data() + 4, 30);
  // The CRC covers the type and the 26 data bytes (30 bytes) and sits in bytes 34–37.
  EXPECT_EQ((uLong(out[34]) << 24) | (out[35] << 16) | (out[36] << 8) | out[37], crc);
  // The checked bytes are the low bytes of the big-endian sequence number and of the 16-bit delay
  // numerator and denominator.
  EXPECT_EQ(out[8 + 3], 7);     // sequence
  EXPECT_EQ(out[8 + 21], 1);    // delay numerator
  EXPECT_EQ(out[8 + 23], 25);   // delay denominator
}

TEST(ChunkRun, SplitsAtTheMaximumAndNumbersEveryChunk) {
  struct Case {
    bool sequenced;
    size_t max_data, size, part;
  };
  // Each case gives max chunk data, input size and append size. When sequenced, 4 of each chunk's
  // bytes hold the number: with a limit of 7, 30 bytes need 30 / 3 = 10 chunks. Empty input still
  // gives one chunk.
  for (const Case c : {Case{false, 5, 0, 1}, Case{false, 5, 5, 2}, Case{false, 5, 11, 3},
                       Case{false, 64, 640, 7}, Case{true, 5, 0, 1}, Case{true, 5, 1, 1},
                       Case{true, 7, 30, 4}, Case{true, 64, 601, 50}}) {
    const std::vector<uint8_t> data = noise(c.size, uint32_t(c.size));
    std::vector<uint8_t> out;
    uint32_t sequence = 40;
    // The counter passed by pointer is advanced once per chunk; with nullptr, chunks carry no
    // number.
    png::ChunkRun run(out, c.sequenced ? "fdAT" : "IDAT", c.sequenced ? &sequence : nullptr,
                         c.max_data);
    for (size_t at = 0; at < data.size(); at += c.part) {
      run.append(std::span(data).subspan(at, std::min(c.part, data.size() - at)));
    }
    run.finish();
    // written_size must predict the byte count without writing anything.
    EXPECT_EQ(out.size(), png::ChunkRun::written_size(c.size, c.sequenced, c.max_data));
    const std::vector<Chunk> chunks = read_chunks(out);
    const size_t room = c.max_data - (c.sequenced ? 4 : 0);
    EXPECT_EQ(chunks.size(), std::max<size_t>(1, (c.size + room - 1) / room));
    std::vector<uint8_t> payload;
    for (size_t i = 0; i < chunks.size(); ++i) {
      const Chunk& chunk = chunks[i];
      EXPECT_EQ(chunk.type, c.sequenced ? "fdAT" : "IDAT");
      EXPECT_LE(chunk.data.size(), c.max_data);
      size_t skip = 0;
      if (c.sequenced) {
        ASSERT_GE(chunk.data.size(), 4u);
        EXPECT_EQ(read_u32(chunk.data.data()), 40 + i);
        skip = 4;
      }
      payload.insert(payload.end(), chunk.data.begin() + long(skip), chunk.data.end());
    }
    EXPECT_EQ(sequence, c.sequenced ? 40 + chunks.size() : 40);
    EXPECT_TRUE(payload == data) << c.size << " in chunks of " << c.max_data;
  }
}

TEST(ApngFile, FramesSplitIntoSmallChunksReadBackWhole) {
  const uint32_t width = 7, height = 5;
  const size_t stride = size_t{width} * 4;
  std::vector<std::vector<uint8_t>> frames;
  std::vector<png::ZlibParts> streams;
  for (uint32_t k = 0; k < 3; ++k) {
    frames.push_back(noise(stride * height, 17 + k));
    streams.push_back(png::frame_zlib(frames.back(), stride, height));
  }
  // The last argument caps chunk data at 40 bytes, which the loop below checks, so each frame is
  // split over several chunks.
  const std::vector<uint8_t> file = png::apng_file(std::move(streams), width, height, 2835,
                                                      {1, 10, true}, 40);
  ASSERT_GT(file.size(), 8u);
  // Reading starts after the 8-byte PNG signature.
  const std::vector<Chunk> chunks = read_chunks(file, 8);
  // fcTL and fdAT sequence numbers run 0, 1, 2... in file order; each frame's stream is
  // its chunks' data joined.
  uint32_t expected_sequence = 0;
  std::vector<std::vector<uint8_t>> streams_read;
  std::vector<size_t> data_chunks;
  for (const Chunk& chunk : chunks) {
    EXPECT_LE(chunk.data.size(), 40u);
    if (chunk.type == "fcTL") {
      EXPECT_EQ(read_u32(chunk.data.data()), expected_sequence++);
      streams_read.emplace_back();
      data_chunks.push_back(0);
    } else if (chunk.type == "IDAT" || chunk.type == "fdAT") {
      const size_t skip = chunk.type == "fdAT" ? 4 : 0;
      if (skip) {
        EXPECT_EQ(read_u32(chunk.data.data()), expected_sequence++);
      }
      ASSERT_FALSE(streams_read.empty());
      ++data_chunks.back();
      // Only the first frame's data is in IDAT; later frames use fdAT, whose first 4 bytes are a
      // sequence number.
      EXPECT_EQ(chunk.type == "IDAT", streams_read.size() == 1);
      streams_read.back().insert(streams_read.back().end(), chunk.data.begin() + long(skip), chunk.data.end());
    }
  }
  ASSERT_EQ(streams_read.size(), frames.size());
  for (size_t n : data_chunks) EXPECT_GE(n, 3u);  // every frame really is split
  for (size_t k = 0; k < frames.size(); ++k) {
    const std::vector<uint8_t> data = inflate_all(streams_read[k], (stride + 1) * height);
    EXPECT_TRUE(unfilter(data, stride, height) == frames[k]) << k;
  }

  // Pillow, an independent reader, decodes every frame.
  // A folder of its own: test programs of other checkouts may run at the same time.
  std::string dir = ::testing::TempDir() + "png_test_XXXXXX";
  // mkdtemp replaces the XXXXXX in place with a fresh folder name.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string apng = dir + "/split_chunks.png", rgba = dir + "/split_chunks.rgba";
  std::ofstream(apng, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), long(file.size()));
  // The script writes every frame, converted to RGBA, back to back into one file, to compare
  // against the source frames joined.
  const std::string command =
      "python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
      "out = open(sys.argv[2], 'wb'); "
      "[(im.seek(i), out.write(im.convert('RGBA').tobytes())) for i in range(im.n_frames)]\" '" +
      apng + "' '" + rgba + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(rgba, std::ios::binary);
  const std::vector<uint8_t> decoded((std::istreambuf_iterator<char>(in)), {});
  std::vector<uint8_t> expected;
  for (const auto& frame : frames) expected.insert(expected.end(), frame.begin(), frame.end());
  EXPECT_TRUE(decoded == expected);
  std::remove(apng.c_str());
  std::remove(rgba.c_str());
  rmdir(dir.c_str());
}
