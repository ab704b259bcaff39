#pragma once

// The built-in colormaps and palettes: published data, written by tools/gen_colormaps.py.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace veltrano::color {

enum class Category : uint8_t {
  PerceptuallyUniform = 0,
  Sequential = 1,
  Diverging = 2,
  Cyclic = 3,
  Miscellaneous = 4,
};

}  // namespace veltrano::color

namespace veltrano::color::data {

inline constexpr size_t kTableCount = 122;
inline constexpr size_t kTableBytes = 256 * 3;
inline constexpr size_t kColormapCount = 127;
inline constexpr size_t kPaletteCount = 25;

struct ColormapRecord {
  std::string_view name;
  size_t table_offset;  // into table_blob(), a multiple of kTableBytes
  Category category;
};

struct PaletteRecord {
  std::string_view name;
  size_t offset;  // into palette_blob()
  size_t count;   // RGB entries
};

// Sorted by name in byte order.
extern const std::array<ColormapRecord, kColormapCount> kColormaps;
extern const std::array<PaletteRecord, kPaletteCount> kPalettes;

// kTableCount tables of kTableBytes back to back.
std::span<const uint8_t> table_blob();
// The palettes' RGB entries back to back.
std::span<const uint8_t> palette_blob();

// Hexadecimal digits to bytes at compile time, so the data is read-only from the start.
template <size_t N, size_t M>
consteval std::array<uint8_t, N> decode_hex(const char (&hex)[M]) {
  static_assert(M == 2 * N + 1, "hex text does not match the byte count");
  auto digit = [](char c) -> uint8_t {
    return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  };
  std::array<uint8_t, N> out{};
  for (size_t i = 0; i < N; ++i) {
    out[i] = static_cast<uint8_t>(digit(hex[2 * i]) << 4 | digit(hex[2 * i + 1]));
  }
  return out;
}

}  // namespace veltrano::color::data
