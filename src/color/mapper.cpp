#include "color/mapper.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <string>

#include "core/cpu_dispatch.hpp"
#include "core/error.hpp"
#include "parallel/pool.hpp"

namespace veltrano::color {

ColorMapper::ColorMapper(std::span<const uint8_t> lut, std::string_view norm, double vmin,
                         double vmax)
    : lut_(lut), scale_(core::ScaleFn::parse(norm)) {
  lo_ = scale_.forward(vmin);
  const double hi = scale_.forward(vmax);
  span_ = lo_ < hi ? hi - lo_ : 1.0;
}

void ColorMapper::throw_short_lut(size_t entry) const {
  throw InternalError("lookup table of " + std::to_string(lut_.size()) + " bytes has no entry " +
                      std::to_string(entry));
}

int ColorMapper::entry(double v) const {
  const int i = unchecked_entry(v);
  if (i != kTransparent && lut_.size() < 4 * (static_cast<size_t>(i) + 1)) throw_short_lut(i);
  return i;
}

core::Color ColorMapper::map(double v) const {
  const int i = entry(v);
  if (i == kTransparent) return {};
  const auto at = static_cast<size_t>(4 * i);
  return {lut_[at], lut_[at + 1], lut_[at + 2], lut_[at + 3]};
}

namespace {

// Four values at a time; comparisons give lane masks (all bits set where true).
using Quad = double __attribute__((vector_size(32)));
using QuadMask = int64_t __attribute__((vector_size(32)));
using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));

// An entry the vector form leaves to the exact scalar form.
constexpr int kUndecided = -2;

// ColorMapper::entry_at for four unclamped positions t: clamped to [0, 1] (NaN to 0), then
// round(t · 255) in single precision. Vectors pass by reference: only the callers' clones
// know the wide registers.
[[gnu::always_inline]] inline Int4 indices_at(const Quad& t) {
  const Quad zero = {}, one = zero + 1;
  const Quad above = t > 0 ? t : zero;
  const Quad position = above < 1 ? above : one;
  const Float4 scaled = __builtin_convertvector(position, Float4) * 255.0f;
  Int4 i = __builtin_convertvector(scaled, Int4);
  i -= scaled - __builtin_convertvector(i, Float4) >= 0.5f;  // true is -1
  return i < 255 ? i : Int4{} + 255;
}

// ln(c) for c = 1 + (j + 0.5) / 128 through its rounded reciprocal, which is what the
// reduction below multiplies by.
struct LogTable {
  std::array<double, 128> inverse, log;
  LogTable() {
    for (int j = 0; j < 128; ++j) {
      inverse[j] = 1.0 / (1.0 + (j + 0.5) / 128.0);
      log[j] = -std::log(inverse[j]);
    }
  }
};

const LogTable kLogTable;

// log10 of positive normal doubles, within a few units in the last place: v = 2^e · m with m in
// [1, 2); m · inverse[j] = 1 + r with |r| < 1/256, and ln(1 + r) is a short series.
[[gnu::always_inline]] inline void approximate_log10(const Quad& v, Quad& out) {
  using Bits = uint64_t __attribute__((vector_size(32)));
  const auto bits = (Bits)v;  // the same bits
  const Bits j = (bits >> 45) & 127;
  const auto m = (Quad)((bits & 0x000FFFFFFFFFFFFF) | 0x3FF0000000000000);
  // The biased exponent as the low bits of 2^52 + e, so that no integer conversion is needed.
  const Quad e = (Quad)((bits >> 52) | 0x4330000000000000) - (0x1p52 + 1023);
  const Quad inv = {kLogTable.inverse[j[0]], kLogTable.inverse[j[1]], kLogTable.inverse[j[2]],
                    kLogTable.inverse[j[3]]};
  const Quad logc = {kLogTable.log[j[0]], kLogTable.log[j[1]], kLogTable.log[j[2]],
                     kLogTable.log[j[3]]};
  const Quad r = m * inv - 1;
  const Quad series =
      r * (1 + r * (-1.0 / 2 + r * (1.0 / 3 + r * (-1.0 / 4 + r * (1.0 / 5 + r * (-1.0 / 6))))));
  // ln 2 in two parts; e times the first is exact.
  constexpr double kLn2High = 6.93147180369123816490e-01, kLn2Low = 1.90821492927058770002e-10;
  const Quad ln = (e * kLn2High + logc) + (e * kLn2Low + series);
  out = ln * 0.43429448190325182765;  // log10(e)
}

}  // namespace

// The linear norm: the exact steps of entry(), four values at a time.
VELTRANO_TARGET_CLONES("avx2", "default") static void linear_entries(
    const double* values, size_t n, double lo, double span, int16_t* out) {
  const size_t whole = n - n % 4;
  for (size_t i = 0; i < whole; i += 4) {
    Quad v;
    std::memcpy(&v, values + i, sizeof v);
    const Int4 finite = __builtin_convertvector(v - v == 0, Int4);  // NaN for NaN and infinities
    const Int4 e = finite ? indices_at((v - lo) / span) : Int4{} + ColorMapper::kTransparent;
    for (int l = 0; l < 4; ++l) out[i + l] = static_cast<int16_t>(e[l]);
  }
}

// The log norm. The log10 above is within 2^-40 + |u| · 2^-46 of the C library's (a few
// hundred times the error of either), so the library's position t lies within a bound d of the
// one computed here, d covering that and the rounding of the position's own steps. The steps
// from a position to its entry never decrease, so when t - d and t + d select the same entry,
// the library's value selects it too. Other values (near an entry's edge, subnormal) are
// returned as kUndecided for the caller to map one at a time.
VELTRANO_TARGET_CLONES("avx2", "default") static void log_entries(
    const double* values, size_t n, double lo, double span, int16_t* out) {
  const double twice_inverse_span = 2 / span;
  const size_t whole = n - n % 4;
  for (size_t i = 0; i < whole; i += 4) {
    Quad v;
    std::memcpy(&v, values + i, sizeof v);
    const QuadMask normal = (v >= 0x1p-1022) & (v < HUGE_VAL);
    Quad u;
    approximate_log10(normal ? v : Quad{} + 1, u);
    const Quad t = (u - lo) / span;
    const Quad d = (0x1p-40 + (u < 0 ? -u : u) * 0x1p-46) * twice_inverse_span +
                   (t < 0 ? -t : t) * 0x1p-49 + 0x1p-1000;
    const Int4 low = indices_at(t - d);
    const Int4 high = indices_at(t + d);
    const Int4 in_domain = __builtin_convertvector(normal, Int4);
    // Zero, negative, NaN and +inf map to no color; subnormals go the exact way.
    const Int4 outside = __builtin_convertvector((v <= 0) | (v != v) | (v == HUGE_VAL), Int4);
    const Int4 undecided = Int4{} + kUndecided, transparent = Int4{} + ColorMapper::kTransparent;
    Int4 e = low == high ? low : undecided;
    e = in_domain ? e : (outside ? transparent : undecided);
    for (int l = 0; l < 4; ++l) out[i + l] = static_cast<int16_t>(e[l]);
  }
}

void ColorMapper::entries(std::span<const double> values, int16_t* out) const {
  const size_t n = values.size();
  size_t done = 0;
  // The vector forms need a finite lower end and a span whose reciprocal is normal.
  const bool finite_norm = std::isfinite(lo_) && std::isnormal(2 / span_) && std::isnormal(span_);
  if (finite_norm && scale_.kind == core::ScaleFn::Kind::Linear) {
    linear_entries(values.data(), n, lo_, span_, out);
    done = n - n % 4;
  } else if (finite_norm && scale_.kind == core::ScaleFn::Kind::Log) {
    log_entries(values.data(), n, lo_, span_, out);
    done = n - n % 4;
    for (size_t i = 0; i < done; ++i) {
      if (out[i] == kUndecided) out[i] = static_cast<int16_t>(unchecked_entry(values[i]));
    }
  }
  for (size_t i = done; i < n; ++i) out[i] = static_cast<int16_t>(unchecked_entry(values[i]));
  // The LUT check of entry(), in index order.
  const size_t held = lut_.size() / 4;
  if (held < 256) {
    for (size_t i = 0; i < n; ++i) {
      if (out[i] >= 0 && static_cast<size_t>(out[i]) >= held) {
        throw_short_lut(static_cast<size_t>(out[i]));
      }
    }
  }
}

std::vector<int16_t> map_entries(std::span<const double> values, std::span<const uint8_t> lut,
                                 double vmin, double vmax, std::string_view norm) {
  const ColorMapper mapper(lut, norm, vmin, vmax);
  std::vector<int16_t> entries(values.size());
  parallel::for_ranges(values.size(), size_t{1} << 16, [&](size_t begin, size_t end) {
    mapper.entries(values.subspan(begin, end - begin), entries.data() + begin);
  });
  return entries;
}

}  // namespace veltrano::color
