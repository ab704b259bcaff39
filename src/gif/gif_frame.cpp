#include "gif/gif_frame.hpp"

#include "gif/neuquant.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace veltrano::gif {

namespace {

constexpr uint32_t kTransparentKey = 0xFF000000u;  // never a packed opaque colour
constexpr uint32_t kNoKey = 0xFFFFFFFFu;           // neither an opaque nor the transparent key
constexpr size_t kMaxExactColors = 256;

uint32_t pack(const uint8_t* px) {
  if (px[3] == 0) return kTransparentKey;
  return uint32_t{px[0]} << 16 | uint32_t{px[1]} << 8 | px[2];
}

std::array<uint8_t, 3> unpack(uint32_t key) {
  return {static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 8),
          static_cast<uint8_t>(key)};
}

// A pixel's four bytes as one word: equal words are equal colours.
constexpr uint32_t kAlphaMask = std::endian::native == std::endian::little ? 0xFF000000u : 0xFFu;
uint32_t word(const uint8_t* px) {
  uint32_t w;
  std::memcpy(&w, px, sizeof w);
  return w;
}

// Whether the `length` pixels from `px` all have the word `w`; branch-free, so fixed-size
// blocks run in vector lanes.
bool all_equal(const uint8_t* px, size_t length, uint32_t w) {
  uint32_t differ = 0;
  for (size_t i = 0; i < length; ++i) differ |= word(px + 4 * i) ^ w;
  return differ == 0;
}

// Writes the palette index of every pixel, asking `lookup(px)` only where the colour changes:
// plots are mostly long runs of one colour. `lookup` returns the index, or a negative value to
// give up, which this returns as false.
template <class Lookup>
bool index_runs(std::span<const uint8_t> rgba, std::span<uint8_t> indices, Lookup lookup) {
  constexpr size_t kBlock = 16;
  const size_t count = indices.size();
  for (size_t p = 0; p < count;) {
    const uint8_t* px = &rgba[4 * p];
    const int index = lookup(px);
    if (index < 0) return false;
    const uint32_t w = word(px);
    size_t end = p + 1;
    while (end + kBlock <= count && all_equal(&rgba[4 * end], kBlock, w)) end += kBlock;
    while (end < count && word(&rgba[4 * end]) == w) ++end;
    std::memset(&indices[p], index, end - p);
    p = end;
  }
  return true;
}

// Palette index of each packed colour: open addressing with linear probing, at most half full.
class ColorIndex {
 public:
  explicit ColorIndex(size_t capacity) : keys_(capacity, kNoKey), values_(capacity) {}

  const uint8_t* find(uint32_t key) const {
    for (size_t slot = home(key);; slot = (slot + 1) & mask()) {
      if (keys_[slot] == key) return &values_[slot];
      if (keys_[slot] == kNoKey) return nullptr;
    }
  }

  void add(uint32_t key, uint8_t value) {
    if (2 * (size_ + 1) > keys_.size()) grow();
    size_t slot = home(key);
    while (keys_[slot] != kNoKey) slot = (slot + 1) & mask();
    keys_[slot] = key;
    values_[slot] = value;
    ++size_;
  }

 private:
  size_t mask() const { return keys_.size() - 1; }
  size_t home(uint32_t key) const { return (key * 0x9E3779B1u >> 7) & mask(); }

  void grow() {
    ColorIndex bigger(2 * keys_.size());
    for (size_t slot = 0; slot < keys_.size(); ++slot) {
      if (keys_[slot] != kNoKey) bigger.add(keys_[slot], values_[slot]);
    }
    *this = std::move(bigger);
  }

  std::vector<uint32_t> keys_;  // size a power of two
  std::vector<uint8_t> values_;
  size_t size_ = 0;
};

// Gives `frame` one palette entry per distinct colour, in order of first appearance; false
// once there are more than 256.
bool index_exactly(std::span<const uint8_t> rgba, IndexedFrame& frame) {
  ColorIndex index(2 * kMaxExactColors);
  std::vector<uint32_t> colors;
  const bool complete = index_runs(rgba, frame.indices, [&](const uint8_t* px) {
    const uint32_t key = pack(px);
    if (const uint8_t* found = index.find(key)) return int{*found};
    if (colors.size() == kMaxExactColors) return -1;
    index.add(key, static_cast<uint8_t>(colors.size()));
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

// Gives `frame` a learnt palette (and an entry for alpha 0 if any pixel has it) and maps every
// pixel to its nearest entry.
void quantize(std::span<const uint8_t> rgba, int sample_factor, IndexedFrame& frame) {
  const size_t count = frame.indices.size();
  uint32_t lowest_alpha = kAlphaMask;
  for (size_t p = 0; p < count; ++p) {
    lowest_alpha = std::min(lowest_alpha, word(&rgba[4 * p]) & kAlphaMask);
  }
  const bool any_transparent = lowest_alpha == 0;
  // The network learns from the opaque pixels only; without holes it reads the frame in place.
  std::vector<uint8_t> opaque;
  if (any_transparent) {
    opaque.reserve(4 * count);
    for (size_t p = 0; p < count; ++p) {
      if (rgba[4 * p + 3] != 0) opaque.insert(opaque.end(), &rgba[4 * p], &rgba[4 * p + 4]);
    }
  }
  const std::span<const uint8_t> learnt = any_transparent ? opaque : rgba.first(4 * count);
  const NeuQuant quantizer(learnt, any_transparent ? 255 : 256, sample_factor);

  frame.palette = quantizer.palette();
  if (any_transparent) {
    frame.transparent = static_cast<uint8_t>(frame.palette.size());
    frame.palette.push_back({0, 0, 0});
  }
  ColorIndex index(1024);
  index_runs(rgba, frame.indices, [&](const uint8_t* px) {
    const uint32_t key = pack(px);
    if (key == kTransparentKey) return int{*frame.transparent};
    if (const uint8_t* found = index.find(key)) return int{*found};
    const uint8_t nearest = quantizer.nearest(px[0], px[1], px[2]);
    index.add(key, nearest);
    return int{nearest};
  });
}

}  // namespace

IndexedFrame index_rgba_frame(std::span<const uint8_t> rgba, int sample_factor) {
  IndexedFrame frame;
  frame.indices.resize(rgba.size() / 4);
  if (!index_exactly(rgba, frame)) quantize(rgba, sample_factor, frame);
  return frame;
}

}  // namespace veltrano::gif
