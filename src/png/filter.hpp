#pragma once

// Row filtering for 8-bit RGBA PNG data. The filtered stream holds, for every row, its
// filter type byte followed by the row's filtered bytes.

#include <cstddef>
#include <cstdint>
#include <span>

namespace veltrano::png {

// Bytes [begin, end) of the filtered stream of `pixels`. Each row takes the filter whose
// filtered bytes, read as signed, have the lowest sum of magnitudes (the lowest type on a tie).
void filtered_bytes(std::span<const uint8_t> pixels, size_t stride, size_t begin, size_t end,
                    uint8_t* out);

}  // namespace veltrano::png
