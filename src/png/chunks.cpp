/*
 * Builds PNG chunk bytes in a growing byte vector. Fixed-layout chunks gather their data in a
 * local vector and pass it to write_chunk, which uses a ChunkRun. A ChunkRun opens a chunk only
 * when data or finish needs one, writes a zero length placeholder and patches it on close, and
 * keeps a running CRC over the type and data. It splits data over as many chunks as max_data
 * requires, starting each with a sequence number when given a counter.
 */
#include "png/chunks.hpp"

#include <algorithm>
#include <initializer_list>

#include <zlib.h>

#include "core/error.hpp"

namespace veltrano::png {

namespace {

void put_bytes(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
  out.insert(out.end(), bytes);
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  put_bytes(out, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

void put_u16(std::vector<uint8_t>& out, uint16_t v) { put_bytes(out, {uint8_t(v >> 8), uint8_t(v)}); }

// zlib's crc32 takes 32-bit lengths, and a null buffer would restart it.
uLong crc_update(uLong crc, const uint8_t* data, size_t size) {
  while (size > 0) {
    const auto n = uInt(std::min<size_t>(size, 1u << 30));
    crc = crc32(crc, data, n);
    data += n, size -= n;
  }
  return crc;
}

}  // namespace

void write_signature(std::vector<uint8_t>& out) {
  put_bytes(out, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A});
}

void write_chunk(std::vector<uint8_t>& out, std::string_view type,
                 std::span<const uint8_t> data) {
  ChunkRun run(out, type);
  run.append(data);
  run.finish();
}

void write_ihdr(std::vector<uint8_t>& out, uint32_t width, uint32_t height) {
  std::vector<uint8_t> data;
  put_u32(data, width);
  put_u32(data, height);
  // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace methods 0.
  put_bytes(data, {8, 6, 0, 0, 0});
  write_chunk(out, "IHDR", data);
}

void write_phys(std::vector<uint8_t>& out, uint32_t pixels_per_metre) {
  std::vector<uint8_t> data;
  put_u32(data, pixels_per_metre);
  put_u32(data, pixels_per_metre);
  // Unit specifier 1: the density is per metre.
  data.push_back(1);
  write_chunk(out, "pHYs", data);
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
  // Zero x and y offsets: each frame is placed at the top-left corner.
  put_u32(data, 0);
  put_u32(data, 0);
  put_u16(data, delay_num);
  put_u16(data, delay_den);
  put_bytes(data, {0, 0});  // dispose none, blend source
  write_chunk(out, "fcTL", data);
}

ChunkRun::ChunkRun(std::vector<uint8_t>& out, std::string_view type, uint32_t* sequence,
                   size_t max_data)
    : out_(out), type_(type), sequence_(sequence), max_data_(max_data) {
  // With a counter, four bytes of every chunk hold the sequence number, so max_data must exceed 4
  // for any data to fit.
  if (type.size() != 4 || max_data > kMaxChunkData || max_data <= (sequence ? 4u : 0u)) {
    throw InternalError("ChunkRun: no room for data in a chunk");
  }
}

void ChunkRun::open() {
  length_at_ = out_.size();
  put_u32(out_, 0);
  out_.insert(out_.end(), type_.begin(), type_.end());
  // The CRC covers the type and the data but not the length, so it starts from the four type
  // bytes.
  crc_ = crc_update(0, out_.data() + length_at_ + 4, 4);
  is_open_ = wrote_ = true;
  filled_ = 0;
  if (sequence_) {
    const size_t at = out_.size();
    put_u32(out_, (*sequence_)++);
    crc_ = crc_update(crc_, out_.data() + at, 4);
    filled_ = 4;
  }
}

void ChunkRun::close() {
  // Patches the placeholder with filled_ in big-endian order.
  for (int i = 0; i < 4; ++i) out_[length_at_ + size_t(i)] = uint8_t(filled_ >> (24 - 8 * i));
  put_u32(out_, uint32_t(crc_));
  is_open_ = false;
}

void ChunkRun::append(std::span<const uint8_t> data) {
  while (!data.empty()) {
    if (!is_open_) open();
    // A chunk is closed as soon as it is full, so the next byte opens a new one. Data that exactly
    // fills a chunk leaves none open, and finish then adds nothing.
    const size_t n = std::min(data.size(), max_data_ - filled_);
    out_.insert(out_.end(), data.begin(), data.begin() + std::ptrdiff_t(n));
    crc_ = crc_update(crc_, data.data(), n);
    filled_ += n;
    data = data.subspan(n);
    if (filled_ == max_data_) close();
  }
}

void ChunkRun::finish() {
  // wrote_ makes a run that got no data still emit one empty chunk, as IEND needs.
  if (!wrote_) open();
  if (is_open_) close();
}

// Each chunk costs 12 bytes of length, type and CRC, plus 4 for a sequence number. Example:
// sequenced, max_data 100, 200 bytes: room is 96, so 3 chunks and 200 + 3*16 = 248. Zero bytes
// still count one chunk: 12.
size_t ChunkRun::written_size(size_t size, bool sequenced, size_t max_data) {
  const size_t overhead = sequenced ? 16 : 12, room = max_data - (sequenced ? 4 : 0);
  return size + overhead * std::max<size_t>(1, (size + room - 1) / room);
}

}  // namespace veltrano::png
