#include "png/deflate_piece.hpp"

#include <cstddef>
#include <memory>
#include <new>

#include <libdeflate.h>

#include "core/error.hpp"
#include "png/deflate_blocks.hpp"

namespace veltrano::png {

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
  // The bound is larger than the input while pieces shrink many times over: the output goes
  // to a buffer each thread keeps, and only its used part is copied out.
  thread_local std::vector<uint8_t> scratch;
  const size_t bound = libdeflate_deflate_compress_bound(c, data.size());
  if (scratch.size() < bound) scratch.resize(bound);
  const size_t length =
      libdeflate_deflate_compress(c, data.data(), data.size(), scratch.data(), bound);
  if (length == 0) throw InternalError("deflate_piece: output larger than its bound");
  std::vector<uint8_t> out;
  out.reserve(length + 5);  // room for the empty stored block that ends a piece
  out.assign(scratch.begin(), scratch.begin() + std::ptrdiff_t(length));
  if (!last) end_as_sync_flush(out, final_block(out));
  return out;
}

}  // namespace veltrano::png
