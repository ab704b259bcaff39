#include "png/filter.hpp"

#include <algorithm>
#include <cstdlib>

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

// The first pixel has no left neighbours: they count as zero.
uint8_t choose_filter(const uint8_t* cur, const uint8_t* prev, size_t n) {
  uint64_t c[5] = {0, 0, 0, 0, 0};
  for (size_t i = 0; i < std::min<size_t>(n, 4); ++i) {
    const Filtered f = filter_byte(cur[i], 0, prev[i], 0);
    c[0] += cost(f.none), c[1] += cost(f.sub), c[2] += cost(f.up);
    c[3] += cost(f.average), c[4] += cost(f.paeth);
  }
  // Blocks keep the 32-bit sums from overflowing and the inner loop vectorizable.
  for (size_t block = 4; block < n; block += 4096) {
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
void filter_row(uint8_t type, const uint8_t* cur, const uint8_t* prev, size_t begin, size_t end,
                uint8_t* dst) {
  auto emit = [&](auto pick) {
    size_t i = begin;
    for (; i < std::min<size_t>(end, 4); ++i) *dst++ = pick(filter_byte(cur[i], 0, prev[i], 0));
    for (; i < end; ++i) *dst++ = pick(filter_byte(cur[i], cur[i - 4], prev[i], prev[i - 4]));
  };
  switch (type) {
    case 0: std::copy(cur + begin, cur + end, dst); break;
    case 1: emit([](const Filtered& f) { return f.sub; }); break;
    case 2: emit([](const Filtered& f) { return f.up; }); break;
    case 3: emit([](const Filtered& f) { return f.average; }); break;
    default: emit([](const Filtered& f) { return f.paeth; }); break;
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
