#include "raster/deflate_piece.hpp"

#include <array>
#include <memory>
#include <new>

#include <libdeflate.h>
#include <zlib.h>

#include "core/error.hpp"

namespace veltrano::raster {

namespace {

constexpr int kLevel = 6;

struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One compressor per thread: its match-finder tables are large and pieces come by the dozen.
libdeflate_compressor* compressor() {
  thread_local std::unique_ptr<libdeflate_compressor, FreeCompressor> c;
  if (!c) c.reset(libdeflate_alloc_compressor(kLevel));
  if (!c) throw std::bad_alloc();
  return c.get();
}

class RawInflater {
 public:
  RawInflater() {
    const int status = inflateInit2(&z_, -15);
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    if (status != Z_OK) throw InternalError("inflateInit2 failed");
  }
  ~RawInflater() { inflateEnd(&z_); }
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;
  z_stream* get() { return &z_; }

 private:
  z_stream z_{};
};

struct BitSpan {
  size_t begin = 0, end = 0;  // in bits from the stream's start
};

// Where the final block of a complete raw DEFLATE stream lies. The compressor does not say,
// so the stream is inflated a block at a time (inflate stops at every block boundary and
// tells how many bits of the last byte it read are still unused).
// Only the boundaries matter, so the data goes through a small buffer, overwritten each time.
BitSpan final_block(std::span<const uint8_t> stream) {
  RawInflater inflater;
  z_stream* z = inflater.get();
  std::array<uint8_t, 16384> sink;
  z->next_in = const_cast<Bytef*>(stream.data());
  z->avail_in = static_cast<uInt>(stream.size());
  size_t block_begin = 0;
  for (;;) {
    z->next_out = sink.data();
    z->avail_out = static_cast<uInt>(sink.size());
    const int status = inflate(z, Z_BLOCK);
    if (status != Z_OK) throw InternalError("deflate_piece: the compressed piece does not inflate");
    const bool at_boundary = (z->data_type & 128) != 0;
    if (!at_boundary) continue;
    const size_t bit = (stream.size() - z->avail_in) * 8 - size_t(z->data_type & 63);
    if (z->data_type & 64) return {block_begin, bit};  // the final block has just ended
    block_begin = bit;
  }
}

// Clears the final block's BFINAL bit and cuts the stream after that block, then appends an
// empty stored block: three zero header bits, zeros to the byte boundary, LEN 0, NLEN FFFF.
void end_as_sync_flush(std::vector<uint8_t>& stream, BitSpan final) {
  stream[final.begin / 8] &= static_cast<uint8_t>(~(1u << (final.begin % 8)));
  const size_t used_bytes = (final.end + 7) / 8;
  stream.resize((final.end + 3 + 7) / 8, 0);
  if (final.end % 8 != 0) {
    stream[used_bytes - 1] &= static_cast<uint8_t>((1u << (final.end % 8)) - 1);
  }
  for (size_t i = used_bytes; i < stream.size(); ++i) stream[i] = 0;
  stream.insert(stream.end(), {0x00, 0x00, 0xFF, 0xFF});
}

}  // namespace

std::vector<uint8_t> deflate_piece(std::span<const uint8_t> data, bool last) {
  libdeflate_compressor* c = compressor();
  std::vector<uint8_t> out(libdeflate_deflate_compress_bound(c, data.size()));
  const size_t length =
      libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size());
  if (length == 0) throw InternalError("deflate_piece: output larger than its bound");
  out.resize(length);
  if (!last) end_as_sync_flush(out, final_block(out));
  out.shrink_to_fit();
  return out;
}

}  // namespace veltrano::raster
