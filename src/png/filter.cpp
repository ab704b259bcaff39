#include "png/filter.hpp"

#include <algorithm>
#include <cstdlib>

#include <immintrin.h>

#include "core/cpu_dispatch.hpp"
#include "parallel/pool.hpp"

namespace veltrano::png {

namespace {

// |b| of the byte read as signed: the usual measure of how well a filtered row compresses.
inline unsigned cost(uint8_t b) { return unsigned(std::abs(int(int8_t(b)))); }

inline uint8_t paeth(uint8_t a, uint8_t b, uint8_t c) {
  const int pa = std::abs(int(b) - int(c)), pb = std::abs(int(a) - int(c));
  const int pc = std::abs(int(a) + int(b) - 2 * int(c));
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The five filtered values of byte i; a, b, d are the left, upper and upper-left bytes.
struct Filtered {
  uint8_t none, sub, up, average, paeth;
};

inline Filtered filter_byte(uint8_t x, uint8_t a, uint8_t b, uint8_t d) {
  return {x, uint8_t(x - a), uint8_t(x - b), uint8_t(x - ((unsigned(a) + b) >> 1)),
          uint8_t(x - paeth(a, b, d))};
}

bool has_avx2() {
  static const bool yes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return yes;
}

// |v| of each 16-bit lane's low byte read as signed.
__attribute__((target("avx2"))) inline __m256i cost16(__m256i v) {
  return _mm256_abs_epi16(_mm256_srai_epi16(_mm256_slli_epi16(v, 8), 8));
}

__attribute__((target("avx2"))) inline __m256i widen(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Adds the five filters' costs of bytes [4, end) to c, 16 bytes a step in 16-bit lanes, and
// returns `end`, the first byte it left for the scalar loop. Every sum is exact, so the
// choice is the scalar one.
__attribute__((target("avx2"))) size_t add_costs_avx2(const uint8_t* cur, const uint8_t* prev,
                                                      size_t n, uint64_t c[5]) {
  // A lane gains at most 128 a step: 255 steps stay below the signed 16-bit limit that
  // _mm256_madd_epi16 reads.
  constexpr size_t kSteps = 255;
  const __m256i ones = _mm256_set1_epi16(1);
  size_t i = 4;
  while (i + 16 <= n) {
    __m256i acc[5] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                      _mm256_setzero_si256(), _mm256_setzero_si256()};
    for (size_t step = 0; step < kSteps && i + 16 <= n; ++step, i += 16) {
      const __m256i x = widen(cur + i), a = widen(cur + i - 4);
      const __m256i b = widen(prev + i), d = widen(prev + i - 4);
      const __m256i bd = _mm256_sub_epi16(b, d), ad = _mm256_sub_epi16(a, d);
      const __m256i pa = _mm256_abs_epi16(bd), pb = _mm256_abs_epi16(ad);
      const __m256i pc = _mm256_abs_epi16(_mm256_add_epi16(bd, ad));
      const __m256i not_a = _mm256_or_si256(_mm256_cmpgt_epi16(pa, pb), _mm256_cmpgt_epi16(pa, pc));
      const __m256i b_or_d = _mm256_blendv_epi8(b, d, _mm256_cmpgt_epi16(pb, pc));
      const __m256i predicted = _mm256_blendv_epi8(a, b_or_d, not_a);
      acc[0] = _mm256_add_epi16(acc[0], cost16(x));
      acc[1] = _mm256_add_epi16(acc[1], cost16(_mm256_sub_epi16(x, a)));
      acc[2] = _mm256_add_epi16(acc[2], cost16(_mm256_sub_epi16(x, b)));
      acc[3] = _mm256_add_epi16(acc[3], cost16(_mm256_sub_epi16(x, _mm256_srli_epi16(_mm256_add_epi16(a, b), 1))));
      acc[4] = _mm256_add_epi16(acc[4], cost16(_mm256_sub_epi16(x, predicted)));
    }
    for (int k = 0; k < 5; ++k) {
      alignas(32) int32_t lanes[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), _mm256_madd_epi16(acc[k], ones));
      for (int32_t v : lanes) c[k] += uint64_t(v);
    }
  }
  return i;
}

// The first pixel has no left neighbours: they count as zero.
uint8_t choose_filter(const uint8_t* cur, const uint8_t* prev, size_t n) {
  uint64_t c[5] = {0, 0, 0, 0, 0};
  for (size_t i = 0; i < std::min<size_t>(n, 4); ++i) {
    const Filtered f = filter_byte(cur[i], 0, prev[i], 0);
    c[0] += cost(f.none), c[1] += cost(f.sub), c[2] += cost(f.up);
    c[3] += cost(f.average), c[4] += cost(f.paeth);
  }
  const size_t scalar_from = has_avx2() ? add_costs_avx2(cur, prev, n, c) : 4;
  // Blocks keep the 32-bit sums from overflowing and the inner loop vectorizable.
  for (size_t block = scalar_from; block < n; block += 4096) {
    const size_t end = std::min(n, block + 4096);
    uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    for (size_t i = block; i < end; ++i) {
      const Filtered f = filter_byte(cur[i], cur[i - 4], prev[i], prev[i - 4]);
      s0 += cost(f.none), s1 += cost(f.sub), s2 += cost(f.up);
      s3 += cost(f.average), s4 += cost(f.paeth);
    }
    c[0] += s0, c[1] += s1, c[2] += s2, c[3] += s3, c[4] += s4;
  }
  return uint8_t(std::min_element(c, c + 5) - c);
}

// Row bytes [begin, end) filtered with `type`. One plain loop per filter, on pointers that
// do not alias, so each vectorizes.
VELTRANO_TARGET_CLONES("avx2", "default") void filter_row(
    uint8_t type, const uint8_t* __restrict cur, const uint8_t* __restrict prev, size_t begin,
    size_t end, uint8_t* __restrict dst) {
  size_t i = begin;
  for (; i < std::min<size_t>(end, 4); ++i) {
    const Filtered f = filter_byte(cur[i], 0, prev[i], 0);
    const uint8_t values[5] = {f.none, f.sub, f.up, f.average, f.paeth};
    *dst++ = values[type];
  }
  if (i >= end) return;
  const size_t n = end - i;
  const uint8_t* x = cur + i;
  const uint8_t* a = cur + i - 4;
  const uint8_t* b = prev + i;
  const uint8_t* d = prev + i - 4;
  switch (type) {
    case 0: std::copy(x, x + n, dst); break;
    case 1: for (size_t k = 0; k < n; ++k) dst[k] = uint8_t(x[k] - a[k]); break;
    case 2: for (size_t k = 0; k < n; ++k) dst[k] = uint8_t(x[k] - b[k]); break;
    case 3: for (size_t k = 0; k < n; ++k) dst[k] = uint8_t(x[k] - ((unsigned(a[k]) + b[k]) >> 1)); break;
    default: for (size_t k = 0; k < n; ++k) dst[k] = uint8_t(x[k] - paeth(a[k], b[k], d[k])); break;
  }
}

}  // namespace

std::vector<uint8_t> choose_filters(std::span<const uint8_t> pixels, size_t stride,
                                    uint32_t height) {
  std::vector<uint8_t> types(height);
  const std::vector<uint8_t> zero_row(stride, 0);
  const size_t rows_per_chunk = std::max<size_t>(1, 65536 / (stride + 1));
  parallel::for_ranges(height, rows_per_chunk, [&](size_t begin, size_t end) {
    for (size_t y = begin; y < end; ++y) {
      const uint8_t* cur = pixels.data() + y * stride;
      types[y] = choose_filter(cur, y == 0 ? zero_row.data() : cur - stride, stride);
    }
  });
  return types;
}

void filtered_bytes(std::span<const uint8_t> pixels, size_t stride,
                    std::span<const uint8_t> types, size_t begin, size_t end, uint8_t* out) {
  const size_t row_bytes = stride + 1;
  std::vector<uint8_t> zero_row;
  for (size_t y = begin / row_bytes; begin < end; ++y) {
    const size_t row_start = y * row_bytes;
    size_t from = begin - row_start;
    const size_t to = std::min(end - row_start, row_bytes);
    if (from == 0) {
      *out++ = types[y];
      from = 1;
    }
    const uint8_t* cur = pixels.data() + y * stride;
    if (y == 0) zero_row.assign(stride, 0);
    const uint8_t* prev = y == 0 ? zero_row.data() : cur - stride;
    filter_row(types[y], cur, prev, from - 1, to - 1, out);
    out += to - from;
    begin = row_start + to;
  }
}

}  // namespace veltrano::png
