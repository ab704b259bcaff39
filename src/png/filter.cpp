#include "png/filter.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/cpu_dispatch.hpp"

#if defined(VELTRANO_X86)
#include <immintrin.h>
#endif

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

#if defined(VELTRANO_X86)

// Byte-wise helpers on 32 unsigned bytes at a time.
__attribute__((target("avx2"))) inline __m256i load32(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline __m256i abs_diff(__m256i p, __m256i q) {
  return _mm256_or_si256(_mm256_subs_epu8(p, q), _mm256_subs_epu8(q, p));
}

// All lanes set where p <= q.
__attribute__((target("avx2"))) inline __m256i at_most(__m256i p, __m256i q) {
  return _mm256_cmpeq_epi8(_mm256_min_epu8(p, q), p);
}

// (a + b) >> 1: avg_epu8 rounds up, so odd sums give back their carry.
__attribute__((target("avx2"))) inline __m256i floor_average(__m256i a, __m256i b) {
  const __m256i odd = _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1));
  return _mm256_sub_epi8(_mm256_avg_epu8(a, b), odd);
}

// The Paeth predictor without widening: pa = |b − d| and pb = |a − d| fit a byte, and
// pc = |(b − d) + (a − d)| is |pa − pb| when the two differences have opposite signs, else
// pa + pb, which saturating at 255 compares with pa and pb as the true sum does.
__attribute__((target("avx2"))) inline __m256i paeth_predictor(__m256i a, __m256i b, __m256i d) {
  const __m256i pa = abs_diff(b, d), pb = abs_diff(a, d);
  const __m256i same_sign = _mm256_cmpeq_epi8(at_most(d, b), at_most(d, a));
  const __m256i pc = _mm256_blendv_epi8(abs_diff(pa, pb), _mm256_adds_epu8(pa, pb), same_sign);
  const __m256i use_a = _mm256_and_si256(at_most(pa, pb), at_most(pa, pc));
  const __m256i b_or_d = _mm256_blendv_epi8(d, b, at_most(pb, pc));
  return _mm256_blendv_epi8(b_or_d, a, use_a);
}

// Adds |v| of every byte of v read as signed to the four 64-bit lanes of sum.
__attribute__((target("avx2"))) inline __m256i add_cost(__m256i sum, __m256i v) {
  return _mm256_add_epi64(sum, _mm256_sad_epu8(_mm256_abs_epi8(v), _mm256_setzero_si256()));
}

__attribute__((target("avx2"))) inline uint64_t lanes_total(__m256i v) {
  alignas(32) uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

// Adds the five filters' costs of bytes [4, end) to c, 32 bytes a step, and returns `end`,
// the first byte it left for the scalar loop. Every sum is exact, so the choice is the
// scalar one. Where a step's bytes equal their left, upper and upper-left neighbours (the
// page's background), every filter but None gives zeros.
__attribute__((target("avx2"))) size_t add_costs_avx2(const uint8_t* cur, const uint8_t* prev,
                                                      size_t n, uint64_t c[5]) {
  __m256i none = _mm256_setzero_si256(), sub = none, up = none, average = none, paeth = none;
  size_t i = 4;
  for (; i + 32 <= n; i += 32) {
    const __m256i x = load32(cur + i), a = load32(cur + i - 4);
    const __m256i b = load32(prev + i), d = load32(prev + i - 4);
    none = add_cost(none, x);
    const __m256i flat = _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(x, a), _mm256_cmpeq_epi8(x, b)),
                                          _mm256_cmpeq_epi8(a, d));
    if (_mm256_movemask_epi8(flat) == -1) continue;
    sub = add_cost(sub, _mm256_sub_epi8(x, a));
    up = add_cost(up, _mm256_sub_epi8(x, b));
    average = add_cost(average, _mm256_sub_epi8(x, floor_average(a, b)));
    paeth = add_cost(paeth, _mm256_sub_epi8(x, paeth_predictor(a, b, d)));
  }
  c[0] += lanes_total(none), c[1] += lanes_total(sub), c[2] += lanes_total(up);
  c[3] += lanes_total(average), c[4] += lanes_total(paeth);
  return i;
}

// Writes bytes [begin, end) of row `cur` filtered with `type` (1 to 4), 32 a step, and
// returns the first byte left for the scalar loop. Needs begin >= 4.
__attribute__((target("avx2"))) size_t filter_row_avx2(uint8_t type, const uint8_t* cur,
                                                       const uint8_t* prev, size_t begin,
                                                       size_t end, uint8_t* dst) {
  size_t i = begin;
  for (; i + 32 <= end; i += 32, dst += 32) {
    const __m256i x = load32(cur + i), a = load32(cur + i - 4), b = load32(prev + i);
    __m256i predicted;
    switch (type) {
      case 1: predicted = a; break;
      case 2: predicted = b; break;
      case 3: predicted = floor_average(a, b); break;
      default: predicted = paeth_predictor(a, b, load32(prev + i - 4)); break;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_sub_epi8(x, predicted));
  }
  return i;
}

#endif  // VELTRANO_X86

// The first pixel has no left neighbours: they count as zero.
uint8_t choose_filter(const uint8_t* cur, const uint8_t* prev, size_t n) {
  uint64_t c[5] = {0, 0, 0, 0, 0};
  for (size_t i = 0; i < std::min<size_t>(n, 4); ++i) {
    const Filtered f = filter_byte(cur[i], 0, prev[i], 0);
    c[0] += cost(f.none), c[1] += cost(f.sub), c[2] += cost(f.up);
    c[3] += cost(f.average), c[4] += cost(f.paeth);
  }
  size_t scalar_from = 4;
#if defined(VELTRANO_X86)
  if (core::has_avx2()) scalar_from = add_costs_avx2(cur, prev, n, c);
#endif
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

// Row bytes [begin, end) filtered with `type`.
void filter_row(uint8_t type, const uint8_t* cur, const uint8_t* prev, size_t begin,
                size_t end, uint8_t* dst) {
  size_t i = begin;
  for (; i < std::min<size_t>(end, 4); ++i) {
    const Filtered f = filter_byte(cur[i], 0, prev[i], 0);
    const uint8_t values[5] = {f.none, f.sub, f.up, f.average, f.paeth};
    *dst++ = values[type];
  }
  if (i >= end) return;
#if defined(VELTRANO_X86)
  if (type != 0 && core::has_avx2()) {
    const size_t from = filter_row_avx2(type, cur, prev, i, end, dst);
    dst += from - i;
    i = from;
  }
#endif
  // The rest one plain loop per filter, on pointers that do not alias, so each vectorizes.
  const size_t n = end - i;
  const uint8_t* __restrict x = cur + i;
  const uint8_t* __restrict a = cur + i - 4;
  const uint8_t* __restrict b = prev + i;
  const uint8_t* __restrict d = prev + i - 4;
  uint8_t* __restrict out = dst;
  switch (type) {
    case 0: std::copy(x, x + n, out); break;
    case 1: for (size_t k = 0; k < n; ++k) out[k] = uint8_t(x[k] - a[k]); break;
    case 2: for (size_t k = 0; k < n; ++k) out[k] = uint8_t(x[k] - b[k]); break;
    case 3: for (size_t k = 0; k < n; ++k) out[k] = uint8_t(x[k] - ((unsigned(a[k]) + b[k]) >> 1)); break;
    default: for (size_t k = 0; k < n; ++k) out[k] = uint8_t(x[k] - paeth(a[k], b[k], d[k])); break;
  }
}

}  // namespace

void filtered_bytes(std::span<const uint8_t> pixels, size_t stride, size_t begin, size_t end,
                    uint8_t* out) {
  const size_t row_bytes = stride + 1;
  std::vector<uint8_t> zero_row;
  for (size_t y = begin / row_bytes; begin < end; ++y) {
    const size_t row_start = y * row_bytes;
    size_t from = begin - row_start;
    const size_t to = std::min(end - row_start, row_bytes);
    const uint8_t* cur = pixels.data() + y * stride;
    if (y == 0) zero_row.assign(stride, 0);
    const uint8_t* prev = y == 0 ? zero_row.data() : cur - stride;
    // Chosen here, while the two rows are in cache for filtering; a row split between two
    // pieces is chosen by both, alike.
    const uint8_t type = choose_filter(cur, prev, stride);
    if (from == 0) {
      *out++ = type;
      from = 1;
    }
    filter_row(type, cur, prev, from - 1, to - 1, out);
    out += to - from;
    begin = row_start + to;
  }
}

}  // namespace veltrano::png
