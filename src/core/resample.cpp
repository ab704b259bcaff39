#include "core/resample.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

#include "core/checked_size.hpp"
#include "parallel/pool.hpp"

namespace veltrano::core {

namespace {

constexpr size_t kLutBytes = 1024;

// NaN counts as below the range, like a float max() against 0 would.
float clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

uint8_t truncate_to_byte(float v) {
  return v > 0 ? (v < 255 ? static_cast<uint8_t>(v) : uint8_t{255}) : uint8_t{0};
}

// LUT index of a normalised value, rounded half away from zero in single precision.
size_t lut_index(float t) { return static_cast<size_t>(std::min(std::round(t * 255.0f), 255.0f)); }

template <size_t N>
using Acc = std::array<float, N>;

template <size_t N>
std::vector<Acc<N>> accumulators(size_t rows, size_t cols) {
  const size_t count = checked_product({rows, cols}, "resampling buffer");
  checked_product({count, sizeof(Acc<N>)}, "resampling buffer");
  return std::vector<Acc<N>>(count);
}

template <size_t N>
void add_scaled(Acc<N>& into, const Acc<N>& v, float w) {
  for (size_t c = 0; c < N; ++c) into[c] += w * v[c];
}

// row(y) for every y in [0, rows) over the worker pool: the rows of a pass are independent,
// and each is summed in the same order whichever thread takes it.
template <class Row>
void for_each_row(size_t rows, size_t row_values, Row&& row) {
  const size_t grain = std::max<size_t>(1, 65536 / std::max<size_t>(row_values, 1));
  parallel::for_ranges(rows, grain, [&](size_t begin, size_t end) {
    for (size_t y = begin; y < end; ++y) row(y);
  });
}

// Destination row `y` of a pass along x: taps.size() accumulators from the values of
// source row y read through `at(x, y)`.
template <size_t N, class Source>
void row_along_x(const AxisTaps& taps, size_t y, Source& at, Acc<N>* out) {
  for (size_t d = 0; d < taps.size(); ++d) {
    Acc<N> sum{};
    for (const AxisTaps::Tap& tap : taps.of(d)) add_scaled(sum, at(tap.source, y), tap.weight);
    out[d] = sum;
  }
}

// Destination row `d` of a pass along y: `cols` accumulators, each summing its taps' source
// rows in order.
template <size_t N, class Source>
void row_along_y(const AxisTaps& taps, size_t d, size_t cols, Source& at, Acc<N>* out) {
  std::fill(out, out + cols, Acc<N>{});
  for (const AxisTaps::Tap& tap : taps.of(d)) {
    for (size_t x = 0; x < cols; ++x) add_scaled(out[x], at(x, tap.source), tap.weight);
  }
}

// A whole pass along x: rows × taps.size() accumulators.
template <size_t N, class Source>
std::vector<Acc<N>> pass_x(const AxisTaps& taps, size_t rows, Source at) {
  std::vector<Acc<N>> out = accumulators<N>(rows, taps.size());
  for_each_row(rows, taps.size(), [&](size_t y) { row_along_x<N>(taps, y, at, &out[y * taps.size()]); });
  return out;
}

// A whole pass along y: taps.size() × cols accumulators.
template <size_t N, class Source>
std::vector<Acc<N>> pass_y(const AxisTaps& taps, size_t cols, Source at) {
  std::vector<Acc<N>> out = accumulators<N>(taps.size(), cols);
  for_each_row(taps.size(), cols, [&](size_t d) { row_along_y<N>(taps, d, cols, at, &out[d * cols]); });
  return out;
}

// The second pass, one destination row at a time, each row handed to `finish(y, sums)` as
// soon as it is summed: the destination's accumulators are never held whole.
template <size_t N, class Row, class Finish>
void finish_rows(size_t rows, size_t cols, Row&& sum_row, Finish&& finish) {
  for_each_row(rows, cols, [&](size_t y) {
    thread_local std::vector<Acc<N>> sums;
    sums.resize(cols);
    sum_row(y, sums.data());
    finish(y, std::span<const Acc<N>>(sums.data(), cols));
  });
}

// Data values are averaged over their valid footprint and colored afterwards, so masked (NaN)
// pixels fade the alpha at their edge instead of lending their color.
ImageData resample_field(const ImageData& src, uint32_t tw, uint32_t th) {
  const std::vector<float>& field = *src.field->values;
  const std::vector<uint8_t>& lut = *src.field->lut;
  const size_t w = src.width;
  const AxisTaps tx = AxisTaps::box_filter(src.width, tw);
  const AxisTaps ty = AxisTaps::box_filter(src.height, th);

  const auto sums_x = pass_x<2>(tx, src.height, [&](size_t x, size_t y) {
    const float v = field[y * w + x];
    return std::isfinite(v) ? Acc<2>{v, 1.0f} : Acc<2>{0.0f, 0.0f};
  });
  auto from_sums_x = [&](size_t x, size_t y) { return sums_x[y * tw + x]; };

  const size_t pixels = checked_product({tw, th}, "resampled image");
  std::vector<uint8_t> rgba(checked_product({pixels, 4}, "resampled image"));
  std::vector<float> values(pixels, std::numeric_limits<float>::quiet_NaN());
  finish_rows<2>(
      th, tw, [&](size_t d, Acc<2>* out) { row_along_y<2>(ty, d, tw, from_sums_x, out); },
      [&](size_t y, std::span<const Acc<2>> sums) {
        for (size_t x = 0; x < sums.size(); ++x) {
          const auto [a, coverage] = sums[x];
          if (!(coverage > 0)) continue;
          const size_t i = y * tw + x;
          const float t = clamp01(a / coverage);
          const uint8_t* entry = &lut[4 * lut_index(t)];
          uint8_t* px = &rgba[4 * i];
          px[0] = entry[0];
          px[1] = entry[1];
          px[2] = entry[2];
          px[3] = truncate_to_byte(coverage * static_cast<float>(entry[3]) + 0.5f);
          values[i] = t;
        }
      });
  ImageData out;
  out.rgba = std::make_shared<const std::vector<uint8_t>>(std::move(rgba));
  out.field = ImageData::Field{std::make_shared<const std::vector<float>>(std::move(values)),
                               src.field->lut};
  out.width = tw;
  out.height = th;
  return out;
}

// Colors are averaged weighted by alpha (transparent pixels do not darken their neighbours);
// alpha is the plain area average.
ImageData resample_rgba(const ImageData& src, uint32_t tw, uint32_t th) {
  const std::vector<uint8_t>& bytes = *src.rgba;
  const size_t w = src.width;
  const AxisTaps tx = AxisTaps::box_filter(src.width, tw);
  const AxisTaps ty = AxisTaps::box_filter(src.height, th);
  constexpr float kInv255 = 0.003921569f;
  auto premultiplied = [&](size_t x, size_t y) {
    const uint8_t* p = &bytes[4 * (y * w + x)];
    const float a = p[3];
    const float scale = a * kInv255;
    return Acc<4>{p[0] * scale, p[1] * scale, p[2] * scale, a};
  };

  std::vector<uint8_t> rgba(checked_product({tw, th, 4}, "resampled image"));
  auto to_bytes = [&](size_t y, std::span<const Acc<4>> sums) {
    for (size_t x = 0; x < sums.size(); ++x) {
      const Acc<4>& s = sums[x];
      if (!(s[3] > 0)) continue;
      const float unpremultiply = 255.0f / s[3];
      uint8_t* px = &rgba[4 * (y * tw + x)];
      for (size_t c = 0; c < 3; ++c) px[c] = truncate_to_byte(s[c] * unpremultiply + 0.5f);
      px[3] = truncate_to_byte(s[3] + 0.5f);
    }
  };
  // The pass producing the smaller intermediate grid goes first.
  if (size_t{src.width} * th < size_t{src.height} * tw) {
    const auto mid = pass_y<4>(ty, src.width, premultiplied);
    auto from_mid = [&](size_t x, size_t y) { return mid[y * w + x]; };
    finish_rows<4>(th, tw, [&](size_t y, Acc<4>* out) { row_along_x<4>(tx, y, from_mid, out); }, to_bytes);
  } else {
    const auto mid = pass_x<4>(tx, src.height, premultiplied);
    auto from_mid = [&](size_t x, size_t y) { return mid[y * tw + x]; };
    finish_rows<4>(th, tw, [&](size_t d, Acc<4>* out) { row_along_y<4>(ty, d, tw, from_mid, out); }, to_bytes);
  }
  ImageData out;
  out.rgba = std::make_shared<const std::vector<uint8_t>>(std::move(rgba));
  out.width = tw;
  out.height = th;
  return out;
}

}  // namespace

AxisTaps AxisTaps::box_filter(uint32_t source_len, uint32_t dest_len) {
  AxisTaps result;
  result.offsets.reserve(size_t{dest_len} + 1);
  result.offsets.push_back(0);
  if (source_len == 0) {
    result.offsets.resize(size_t{dest_len} + 1, 0);
    return result;
  }
  const double scale = static_cast<double>(source_len) / dest_len;
  const double last = source_len - 1;
  for (uint32_t d = 0; d < dest_len; ++d) {
    const double lo = d * scale;
    const double hi = scale + lo;
    const auto first = static_cast<uint32_t>(std::min(std::max(std::floor(lo), 0.0), last));
    const double ceil_hi = std::ceil(hi);
    const uint32_t end = ceil_hi <= first
                             ? first + 1
                             : static_cast<uint32_t>(std::min(ceil_hi, static_cast<double>(source_len)));
    const size_t start = result.taps.size();
    float total = 0;
    for (uint32_t k = first; k < end; ++k) {
      const auto overlap = static_cast<float>(std::min(hi, k + 1.0) - std::max(lo, static_cast<double>(k)));
      if (overlap > 0) {
        result.taps.push_back({k, overlap});
        total += overlap;
      }
    }
    if (total > 0) {
      const float inv = 1.0f / total;
      for (size_t i = start; i < result.taps.size(); ++i) result.taps[i].weight *= inv;
    } else {
      result.taps.resize(start);
      result.taps.push_back({first, 1.0f});
    }
    result.offsets.push_back(result.taps.size());
  }
  return result;
}

ImageData ImageData::with_field(std::vector<float> values, std::vector<uint8_t> lut) const {
  ImageData out = *this;
  out.field = Field{std::make_shared<const std::vector<float>>(std::move(values)),
                    std::make_shared<const std::vector<uint8_t>>(std::move(lut))};
  return out;
}

std::optional<ImageData> ImageData::resampled_to(uint32_t target_width,
                                                 uint32_t target_height) const {
  if (!target_width || !target_height || !width || !height) return std::nullopt;
  const size_t pixels = size_t{width} * height;
  if (field && field->values && field->lut && field->values->size() == pixels &&
      field->lut->size() == kLutBytes) {
    return resample_field(*this, target_width, target_height);
  }
  if (holds_pixels()) return resample_rgba(*this, target_width, target_height);
  return std::nullopt;
}

}  // namespace veltrano::core
