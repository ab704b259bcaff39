#include "core/resample.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "core/checked_size.hpp"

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

// One separable pass along x: rows × taps.size() accumulators from rows × (source width) values
// read through `at(x, y)`.
template <size_t N, class Source>
std::vector<Acc<N>> pass_x(const AxisTaps& taps, size_t rows, Source at) {
  const size_t cols = taps.size();
  std::vector<Acc<N>> out = accumulators<N>(rows, cols);
  for (size_t y = 0; y < rows; ++y) {
    for (size_t d = 0; d < cols; ++d) {
      Acc<N> sum{};
      for (const AxisTaps::Tap& tap : taps.of(d)) add_scaled(sum, at(tap.source, y), tap.weight);
      out[y * cols + d] = sum;
    }
  }
  return out;
}

// One separable pass along y: taps.size() × cols accumulators.
template <size_t N, class Source>
std::vector<Acc<N>> pass_y(const AxisTaps& taps, size_t cols, Source at) {
  const size_t rows = taps.size();
  std::vector<Acc<N>> out = accumulators<N>(rows, cols);
  for (size_t d = 0; d < rows; ++d) {
    Acc<N>* row = &out[d * cols];
    for (const AxisTaps::Tap& tap : taps.of(d)) {
      for (size_t x = 0; x < cols; ++x) add_scaled(row[x], at(x, tap.source), tap.weight);
    }
  }
  return out;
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
  const auto sums = pass_y<2>(ty, tw, [&](size_t x, size_t y) { return sums_x[y * tw + x]; });

  const size_t pixels = sums.size();
  std::vector<uint8_t> rgba(checked_product({pixels, 4}, "resampled image"));
  std::vector<float> values(pixels, std::numeric_limits<float>::quiet_NaN());
  for (size_t i = 0; i < pixels; ++i) {
    const auto [a, coverage] = sums[i];
    if (!(coverage > 0)) continue;
    const float t = clamp01(a / coverage);
    const uint8_t* entry = &lut[4 * lut_index(t)];
    uint8_t* px = &rgba[4 * i];
    px[0] = entry[0];
    px[1] = entry[1];
    px[2] = entry[2];
    px[3] = truncate_to_byte(coverage * static_cast<float>(entry[3]) + 0.5f);
    values[i] = t;
  }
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
  const auto premultiplied = [&](size_t x, size_t y) {
    const uint8_t* p = &bytes[4 * (y * w + x)];
    const float a = p[3];
    const float scale = a * kInv255;
    return Acc<4>{p[0] * scale, p[1] * scale, p[2] * scale, a};
  };

  // The pass producing the smaller intermediate grid goes first.
  std::vector<Acc<4>> sums;
  if (size_t{src.width} * th < size_t{src.height} * tw) {
    const auto mid = pass_y<4>(ty, src.width, premultiplied);
    sums = pass_x<4>(tx, th, [&](size_t x, size_t y) { return mid[y * w + x]; });
  } else {
    const auto mid = pass_x<4>(tx, src.height, premultiplied);
    sums = pass_y<4>(ty, tw, [&](size_t x, size_t y) { return mid[y * tw + x]; });
  }

  std::vector<uint8_t> rgba(checked_product({sums.size(), 4}, "resampled image"));
  for (size_t i = 0; i < sums.size(); ++i) {
    const Acc<4>& s = sums[i];
    if (!(s[3] > 0)) continue;
    const float unpremultiply = 255.0f / s[3];
    uint8_t* px = &rgba[4 * i];
    for (size_t c = 0; c < 3; ++c) px[c] = truncate_to_byte(s[c] * unpremultiply + 0.5f);
    px[3] = truncate_to_byte(s[3] + 0.5f);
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
