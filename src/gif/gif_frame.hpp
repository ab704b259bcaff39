#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace veltrano::gif {

// One palette-indexed frame with its own colour table.
struct IndexedFrame {
  std::vector<std::array<uint8_t, 3>> palette;  // 1..256 entries
  std::vector<uint8_t> indices;                 // width · height, rows top to bottom
  std::optional<uint8_t> transparent;           // the entry standing for alpha 0
};

// Converts RGBA pixels (alpha only tells transparent from opaque) into an indexed frame: an
// exact palette when at most 256 colours occur, else the palette `Quantizer` chooses. Pixels
// with alpha 0 all take one reserved transparent entry.
IndexedFrame index_rgba_frame(std::span<const uint8_t> rgba);

}  // namespace veltrano::gif
