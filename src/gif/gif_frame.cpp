#include "gif/gif_frame.hpp"

#include "gif/neuquant.hpp"

#include <unordered_map>

namespace veltrano::gif {

namespace {

constexpr uint32_t kTransparentKey = 0xFF000000u;  // never a packed opaque colour

uint32_t pack(const uint8_t* px) {
  if (px[3] == 0) return kTransparentKey;
  return uint32_t{px[0]} << 16 | uint32_t{px[1]} << 8 | px[2];
}

std::array<uint8_t, 3> unpack(uint32_t key) {
  return {static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 8),
          static_cast<uint8_t>(key)};
}

// The palette index of every distinct colour, or nullopt once there are more than 256.
std::optional<std::unordered_map<uint32_t, uint8_t>> exact_palette(std::span<const uint8_t> rgba) {
  std::unordered_map<uint32_t, uint8_t> index;
  index.reserve(512);
  uint32_t last = ~0u;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const uint32_t key = pack(&rgba[i]);
    if (key == last) continue;  // plots are mostly long runs of one colour
    last = key;
    if (index.contains(key)) continue;
    if (index.size() == 256) return std::nullopt;
    index.emplace(key, static_cast<uint8_t>(index.size()));
  }
  return index;
}

IndexedFrame from_exact(std::span<const uint8_t> rgba,
                        const std::unordered_map<uint32_t, uint8_t>& index) {
  IndexedFrame frame;
  frame.palette.resize(std::max<size_t>(index.size(), 1));
  for (const auto& [key, i] : index) {
    if (key == kTransparentKey) {
      frame.transparent = i;
    } else {
      frame.palette[i] = unpack(key);
    }
  }
  frame.indices.resize(rgba.size() / 4);
  uint32_t last = ~0u;
  uint8_t last_index = 0;
  for (size_t p = 0; p < frame.indices.size(); ++p) {
    const uint32_t key = pack(&rgba[4 * p]);
    if (key != last) {
      last = key;
      last_index = index.at(key);
    }
    frame.indices[p] = last_index;
  }
  return frame;
}

IndexedFrame from_quantizer(std::span<const uint8_t> rgba, int sample_factor) {
  std::vector<uint8_t> opaque;
  opaque.reserve(rgba.size() / 4 * 3);
  bool any_transparent = false;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    if (rgba[i + 3] == 0) {
      any_transparent = true;
    } else {
      opaque.insert(opaque.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    }
  }
  const NeuQuant quantizer(opaque, any_transparent ? 255 : 256, sample_factor);

  IndexedFrame frame;
  frame.palette = quantizer.palette();
  if (any_transparent) {
    frame.transparent = static_cast<uint8_t>(frame.palette.size());
    frame.palette.push_back({0, 0, 0});
  }
  frame.indices.resize(rgba.size() / 4);
  std::unordered_map<uint32_t, uint8_t> cache;
  for (size_t p = 0; p < frame.indices.size(); ++p) {
    const uint8_t* px = &rgba[4 * p];
    if (px[3] == 0) {
      frame.indices[p] = *frame.transparent;
      continue;
    }
    const uint32_t key = pack(px);
    auto [it, inserted] = cache.try_emplace(key, 0);
    if (inserted) it->second = quantizer.nearest(px[0], px[1], px[2]);
    frame.indices[p] = it->second;
  }
  return frame;
}

}  // namespace

IndexedFrame index_rgba_frame(std::span<const uint8_t> rgba, int sample_factor) {
  if (auto index = exact_palette(rgba)) return from_exact(rgba, *index);
  return from_quantizer(rgba, sample_factor);
}

}  // namespace veltrano::gif
