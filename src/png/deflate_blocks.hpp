#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace veltrano::png {

struct BitSpan {
  size_t begin = 0, end = 0;  // in bits from the stream's start
};

// Where the final block of a complete raw DEFLATE stream lies, from its header's first bit
// to the bit after its end-of-block code (or its stored bytes). Compressed blocks carry no
// length, so every Huffman code is walked, but nothing is decoded into data: no window, no
// copies. Throws InternalError for a malformed stream.
BitSpan final_block(std::span<const uint8_t> stream);

}  // namespace veltrano::png
