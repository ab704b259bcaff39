#include "gif/gif_frame.hpp"

#include <algorithm>
#include <cstring>

#include "gif/color_map.hpp"
#include "gif/pixel_runs.hpp"
#include "gif/quantizer.hpp"

namespace veltrano::gif {

namespace {

constexpr uint32_t kTransparentKey = 0xFF000000u;  // never a packed opaque colour
constexpr size_t kMaxExactColors = 256;

uint32_t pack(const uint8_t* px) {
  if (px[3] == 0) return kTransparentKey;
  return uint32_t{px[0]} << 16 | uint32_t{px[1]} << 8 | px[2];
}

std::array<uint8_t, 3> unpack(uint32_t key) {
  return {static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 8),
          static_cast<uint8_t>(key)};
}

// Writes the palette index of every pixel, asking `lookup(px)` once per run of one colour.
// `lookup` returns the index, or a negative value to give up, which this returns as false.
template <class Lookup>
bool index_runs(std::span<const uint8_t> rgba, std::span<uint8_t> indices, Lookup lookup) {
  return for_each_run(rgba, [&](const uint8_t* px, size_t first, size_t length) {
    const int index = lookup(px);
    if (index < 0) return false;
    std::memset(&indices[first], index, length);
    return true;
  });
}

// Gives `frame` one palette entry per distinct colour, in order of first appearance; false
// once there are more than 256.
bool index_exactly(std::span<const uint8_t> rgba, IndexedFrame& frame) {
  ColorMap<uint8_t> index(2 * kMaxExactColors);
  std::vector<uint32_t> colors;
  const bool complete = index_runs(rgba, frame.indices, [&](const uint8_t* px) {
    const uint32_t key = pack(px);
    if (const uint8_t* found = index.find(key)) return int{*found};
    if (colors.size() == kMaxExactColors) return -1;
    index[key] = static_cast<uint8_t>(colors.size());
    colors.push_back(key);
    return static_cast<int>(colors.size() - 1);
  });
  if (!complete) return false;
  frame.palette.resize(std::max<size_t>(colors.size(), 1));
  for (size_t i = 0; i < colors.size(); ++i) {
    if (colors[i] == kTransparentKey) {
      frame.transparent = static_cast<uint8_t>(i);
    } else {
      frame.palette[i] = unpack(colors[i]);
    }
  }
  return true;
}

// Gives `frame` a chosen palette (and an entry for alpha 0 if any pixel has it) and maps every
// pixel to its nearest entry.
void quantize(std::span<const uint8_t> rgba, IndexedFrame& frame) {
  const size_t count = frame.indices.size();
  bool any_transparent = false;
  for (size_t p = 0; p < count && !any_transparent; ++p) any_transparent = rgba[4 * p + 3] == 0;
  const Quantizer quantizer(rgba.first(4 * count), any_transparent ? 255 : 256);

  frame.palette = quantizer.palette();
  if (any_transparent) {
    frame.transparent = static_cast<uint8_t>(frame.palette.size());
    frame.palette.push_back({0, 0, 0});
  }
  ColorMap<uint8_t> index(1024);
  index_runs(rgba, frame.indices, [&](const uint8_t* px) {
    const uint32_t key = pack(px);
    if (key == kTransparentKey) return int{*frame.transparent};
    if (const uint8_t* found = index.find(key)) return int{*found};
    const uint8_t nearest = quantizer.nearest(px[0], px[1], px[2]);
    index[key] = nearest;
    return int{nearest};
  });
}

}  // namespace

IndexedFrame index_rgba_frame(std::span<const uint8_t> rgba) {
  IndexedFrame frame;
  frame.indices.resize(rgba.size() / 4);
  if (!index_exactly(rgba, frame)) quantize(rgba, frame);
  return frame;
}

}  // namespace veltrano::gif
