#include "layout/ticks.hpp"

#include "core/fixed_decimal.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrano::layout {

namespace {

struct StepRule {
  double u;      // the tick budget, at least 2
  double limit;  // the most steps a span may hold
};

StepRule step_rule(uint64_t max_ticks) {
  const double u = static_cast<double>(std::max<uint64_t>(max_ticks, 2));
  return {u, (u - 1) + 1e-9};
}

// The first of 1, 2, 2.5, 5 times a power of ten that divides a positive span s into at most
// `limit` steps, else 10 times that power.
double nice_step(double s, const StepRule& rule) {
  const double base = std::pow(10.0, std::floor(std::log10(s / rule.u)));
  for (const double factor : {1.0, 2.0, 2.5, 5.0}) {
    const double step = factor * base;
    if (rule.limit >= s / step) return step;
  }
  return 10 * base;
}

std::vector<double> tick_values(double vmin, double vmax, const StepRule& rule) {
  const double lo = !(vmin <= vmax) ? vmax : vmin;
  const double hi = vmax >= vmin ? vmax : vmin;
  if (!std::isfinite(lo) || !std::isfinite(hi) || vmin == vmax) return {lo};

  const double s = hi - lo;
  const double step = (s == 0 || std::isinf(s)) ? 1.0 : nice_step(s, rule);
  const double eps = 1e-9 * step;
  const double k0 = std::ceil((lo - eps) / step);
  const double k1 = std::floor((hi + eps) / step);
  const double span = k1 - k0;
  if (span < 0 || !(span + 1 <= kMaxTickCount)) return {lo, hi};

  // Counting with an integer keeps the loop finite where k + 1 == k in floating point.
  const auto count = static_cast<size_t>(span) + 1;
  std::vector<double> values;
  values.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    values.push_back(round_to_12_digits(step * (k0 + static_cast<double>(i))));
  }
  return values;
}

// The step the labels must resolve: the nice step of the whole range, NaN bounds ignored.
double label_step(double vmin, double vmax, const StepRule& rule) {
  const double d = std::fmax(vmin, vmax) - std::fmin(vmin, vmax);
  if (d == 0 || !std::isfinite(d)) return 1.0;
  return nice_step(std::fabs(d), rule);
}

int label_decimals(double step) {
  if (step == 0 || !std::isfinite(step)) return 0;
  for (int n = 0; n <= 17; ++n) {
    const double x = pow10i(n) * step;
    if (x >= 0.999999999 && std::fabs(x - std::round(x)) < 1e-6 * x) return n;
  }
  return 17;
}

std::string tick_label(double value, int decimals) {
  std::string text = core::format_fixed(value, decimals);
  // A small negative value that rounds to zero is labelled without a sign.
  if (text.starts_with("-0") &&
      text.find_first_not_of("0.", 1) == std::string::npos) {
    text.erase(0, 1);
  }
  return text;
}

}  // namespace

double pow10i(int64_t n) {
  const bool reciprocal = n < 0;
  uint64_t e = reciprocal ? static_cast<uint64_t>(-(n + 1)) + 1 : static_cast<uint64_t>(n);
  double result = 1.0;
  double base = 10.0;
  while (e != 0) {
    if (e & 1) result *= base;
    base *= base;
    e >>= 1;
  }
  return reciprocal ? 1.0 / result : result;
}

double round_to_12_digits(double v) {
  if (v == 0 || !std::isfinite(v)) return v;
  const double e = std::floor(std::log10(std::fabs(v)));
  constexpr double kIntMin = std::numeric_limits<int32_t>::min();
  constexpr double kIntMax = std::numeric_limits<int32_t>::max();
  const auto exponent = static_cast<int64_t>(std::clamp(e, kIntMin, kIntMax));
  const double f = pow10i(11 - exponent);
  if (!std::isfinite(f) || f == 0) return v;
  return std::round(v * f) / f;
}

std::vector<Tick> nice_ticks(double vmin, double vmax, uint64_t max_ticks) {
  const StepRule rule = step_rule(max_ticks);
  const int decimals = label_decimals(label_step(vmin, vmax, rule));
  std::vector<Tick> ticks;
  for (double v : tick_values(vmin, vmax, rule)) {
    if (v == 0) v = 0.0;  // -0 is reported as +0
    ticks.push_back({v, tick_label(v, decimals)});
  }
  return ticks;
}

}  // namespace veltrano::layout
