#include "raster/tile_blend.hpp"

#include <algorithm>
#include <cstring>

#include "core/cpu_dispatch.hpp"

#if defined(VELTRANO_X86)
#include <immintrin.h>
#endif

namespace veltrano::raster {

namespace {

// (v + 127) / 255: a product of two bytes scaled back to a byte, rounded.
inline unsigned scaled(unsigned v) { return (v + 127) / 255; }

void blend_pixel(const uint8_t* s, unsigned m, uint8_t* d, const core::Color* color) {
  unsigned src[4] = {s[0], s[1], s[2], s[3]};
  if (color) {
    const unsigned a = scaled(unsigned{s[3]} * color->a);
    src[0] = scaled(a * color->r);
    src[1] = scaled(a * color->g);
    src[2] = scaled(a * color->b);
    src[3] = a;
  }
  if (src[3] == 0 || m == 0) return;
  if (m != 255) {
    for (unsigned& v : src) v = scaled(m * v);
  }
  const unsigned j = 255 - src[3];
  const unsigned k = std::min(src[3] + scaled(d[3] * j), 255u);
  for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(std::min(src[c] + scaled(d[c] * j), k));
  d[3] = static_cast<uint8_t>(k);
}

#if defined(VELTRANO_X86)

// The same in 16-bit lanes, four pixels a register. Every step is the scalar one in exact
// integer arithmetic, so the bytes are the same; scaling by 255 is the identity, which lets
// the full mask and the alpha channel take the common path.
__attribute__((target("avx2"))) inline __m256i scaled16(__m256i v) {
  // (y + 1 + (y >> 8)) >> 8 is y / 255 for every y below 65536.
  const __m256i y = _mm256_add_epi16(v, _mm256_set1_epi16(127));
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(y, _mm256_set1_epi16(1)), _mm256_srli_epi16(y, 8)), 8);
}

// Each pixel's alpha lane copied into its four lanes.
__attribute__((target("avx2"))) inline __m256i alpha_lanes(__m256i v) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF);
}

struct Paint {
  __m256i alpha;      // the colour's alpha in every lane
  __m256i rgb_full;   // r, g, b, 255 for every pixel
};

__attribute__((target("avx2"))) inline __m256i blend4(__m256i s, __m256i m, __m256i d,
                                                      const Paint* paint) {
  __m256i src = s;
  if (paint) {
    const __m256i a = scaled16(_mm256_mullo_epi16(alpha_lanes(s), paint->alpha));
    src = scaled16(_mm256_mullo_epi16(a, paint->rgb_full));
  }
  const __m256i zero = _mm256_setzero_si256();
  const __m256i keep = _mm256_or_si256(_mm256_cmpeq_epi16(alpha_lanes(src), zero), _mm256_cmpeq_epi16(m, zero));
  src = scaled16(_mm256_mullo_epi16(m, src));
  const __m256i j = _mm256_sub_epi16(_mm256_set1_epi16(255), alpha_lanes(src));
  const __m256i sum = _mm256_add_epi16(src, scaled16(_mm256_mullo_epi16(d, j)));
  const __m256i k = _mm256_min_epu16(alpha_lanes(sum), _mm256_set1_epi16(255));
  return _mm256_blendv_epi8(_mm256_min_epu16(sum, k), d, keep);
}

// Four pixels: 16 bytes of tile and target, 4 bytes of mask.
__attribute__((target("avx2"))) inline void blend_four(const uint8_t* s, const uint8_t* m, uint8_t* d,
                                                       const Paint* paint) {
  const __m128i spread = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
  int32_t mask4;
  std::memcpy(&mask4, m, 4);
  const __m256i v = blend4(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
                           _mm256_cvtepu8_epi16(_mm_shuffle_epi8(_mm_cvtsi32_si128(mask4), spread)),
                           _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d))), paint);
  const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0xD8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(packed));
}

__attribute__((target("avx2"))) void blend_tile_avx2(PixelRows tile, PixelRows mask, uint8_t* target,
                                                     size_t target_stride, size_t rows, size_t pixels,
                                                     const core::Color* color) {
  Paint paint_lanes;
  if (color) {
    paint_lanes.alpha = _mm256_set1_epi16(color->a);
    paint_lanes.rgb_full = _mm256_setr_epi16(color->r, color->g, color->b, 255, color->r, color->g, color->b, 255,
                                             color->r, color->g, color->b, 255, color->r, color->g, color->b, 255);
  }
  const Paint* paint = color ? &paint_lanes : nullptr;
  static constexpr uint8_t kFull[4] = {255, 255, 255, 255};
  for (size_t r = 0; r < rows; ++r) {
    const uint8_t* s = tile.first + r * tile.stride;
    const uint8_t* m = mask.first ? mask.first + r * mask.stride : nullptr;
    uint8_t* d = target + r * target_stride;
    size_t i = 0;
    for (; i + 4 <= pixels; i += 4) blend_four(s + 4 * i, m ? m + i : kFull, d + 4 * i, paint);
    for (; i < pixels; ++i) blend_pixel(s + 4 * i, m ? m[i] : 255u, d + 4 * i, color);
  }
}

#endif  // VELTRANO_X86

}  // namespace

void blend_tile(PixelRows tile, PixelRows mask, uint8_t* target, size_t target_stride,
                size_t rows, size_t pixels, const core::Color* color) {
#if defined(VELTRANO_X86)
  if (core::has_avx2()) {
    blend_tile_avx2(tile, mask, target, target_stride, rows, pixels, color);
    return;
  }
#endif
  for (size_t r = 0; r < rows; ++r) {
    const uint8_t* s = tile.first + r * tile.stride;
    const uint8_t* m = mask.first ? mask.first + r * mask.stride : nullptr;
    uint8_t* d = target + r * target_stride;
    for (size_t i = 0; i < pixels; ++i) blend_pixel(s + 4 * i, m ? m[i] : 255u, d + 4 * i, color);
  }
}

}  // namespace veltrano::raster
