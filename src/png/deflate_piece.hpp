#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace veltrano::png {

// Raw DEFLATE (no zlib wrapper) of one piece of a longer stream, at a medium level. A piece
// that is not `last` ends the way a sync flush ends a stream: no block of it is final and an
// empty stored block brings it to a byte boundary, so pieces compressed apart, one after
// another, form one stream.
std::vector<uint8_t> deflate_piece(std::span<const uint8_t> data, bool last);

}  // namespace veltrano::png
