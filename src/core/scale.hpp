#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

namespace veltrano::core {

// An axis scale: the forward function that maps data values into the linear space where the
// data-to-device affine map applies. Values outside a scale's domain map to NaN.
struct ScaleFn {
  enum class Kind : uint8_t { Linear = 0, Log = 1, SymLog = 2, Logit = 3 };

  // Base 10 with a linear region of scale 1: 1 / (1 - 1/10).
  static constexpr double kSymLogLinear = 1.1111111111111112;

  Kind kind = Kind::Linear;
  double threshold = 1.0;  // SymLog only: half-width of the linear region

  // "log", "logit", "symlog" or "symlog:<t>" with a finite t > 0 (else t = 1); any other name,
  // including "linear", is Linear. Unknown names are not errors.
  static ScaleFn parse(std::string_view name);

  double forward(double v) const {
    switch (kind) {
      case Kind::Linear: return v;
      case Kind::Log: return v > 0 ? std::log10(v) : NAN;
      case Kind::SymLog: {
        const double t = threshold;
        if (std::abs(v) <= t) return v * kSymLogLinear;
        if (std::isnan(v)) return v;
        return std::copysign(t * (std::log10(std::abs(v) / t) + kSymLogLinear), v);
      }
      case Kind::Logit: return (v > 0 && v < 1) ? std::log10(v / (1 - v)) : NAN;
    }
    return v;
  }
};

// The data-to-device map of an axis pair: (ax·fx(x) + bx, ay·fy(y) + by).
struct DataTransform {
  ScaleFn fx, fy;
  double ax = 1, bx = 0, ay = 1, by = 0;

  double x(double v) const { return ax * fx.forward(v) + bx; }
  double y(double v) const { return ay * fy.forward(v) + by; }
};

}  // namespace veltrano::core
