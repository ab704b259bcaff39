#include "data/kde.hpp"

#include "core/cpu_dispatch.hpp"
#include "parallel/pool.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace veltrano::data {

namespace {

double scott_bandwidth(std::span<const double> samples) {
  const auto n = static_cast<double>(samples.size());
  double sum = 0;
  for (const double s : samples) sum += s;
  const double mean = sum / n;
  double squares = 0;
  for (const double s : samples) squares += (s - mean) * (s - mean);
  const double bw = std::sqrt(squares / n) * std::pow(n, -0.2);
  return bw > 0 ? bw : 1.0;
}

// exp(x) for x <= 0 (or NaN), within about 1 ulp, written without branches so that a block of
// them vectorises: x = n ln2 + r with |r| <= ln2 / 2, exp(r) by its Taylor series to degree
// 13 (truncation below 1e-17), and 2^n applied in two halves so that results down into the
// subnormal range come out right. Below -746 the result is 0.
inline double exp_nonpositive(double x) {
  constexpr double kLog2e = 0x1.71547652b82fep0;
  constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;  // n * kLn2Hi is exact for |n| < 2^11
  constexpr double kLn2Lo = 0x1.ef35793c76730p-45;
  constexpr double kShifter = 0x1.8p52;  // adding it rounds to an integer in the low bits
  x = std::max(x, -746.0);  // NaN stays NaN: max returns its first argument when unordered
  const double t = x * kLog2e + kShifter;
  const double n = t - kShifter;
  const double r = (x - n * kLn2Hi) - n * kLn2Lo;
  double p = 1.0 / 6227020800.0;  // 1/13!
  p = p * r + 1.0 / 479001600.0;
  p = p * r + 1.0 / 39916800.0;
  p = p * r + 1.0 / 3628800.0;
  p = p * r + 1.0 / 362880.0;
  p = p * r + 1.0 / 40320.0;
  p = p * r + 1.0 / 5040.0;
  p = p * r + 1.0 / 720.0;
  p = p * r + 1.0 / 120.0;
  p = p * r + 1.0 / 24.0;
  p = p * r + 1.0 / 6.0;
  p = p * r + 0.5;
  p = p * r + 1.0;
  p = p * r + 1.0;
  // n lies in [-1077, 0]: 2^n = 2^h * 2^(n - h) with h = n / 2 rounded, both halves normal.
  // Each power is built from the integer in the low mantissa bits of (k + shifter), with
  // unsigned adds and left shifts only, which every SIMD level offers on 64-bit lanes.
  const double h = (n * 0.5 + kShifter) - kShifter;
  auto power_of_two = [](double k) {
    return std::bit_cast<double>((std::bit_cast<uint64_t>(k + kShifter) + 1023) << 52);
  };
  const double s1 = power_of_two(h);
  const double s2 = power_of_two(n - h);
  return p * s1 * s2;
}

// The kernel sum at x over all samples, in index order; the exponentials are computed a
// block at a time so that they vectorise, and then added one by one. Wider vectors are used
// where the processor has them; every element sees the same operations (no contraction into
// fused multiply-adds), so the results do not depend on the processor.
VELTRANO_TARGET_CLONES("avx512f", "avx2", "default") double kernel_sum(double x, std::span<const double> samples, double bw) {
  constexpr size_t kBlock = 256;
  std::array<double, kBlock> e;
  double sum = 0;
  for (size_t start = 0; start < samples.size(); start += kBlock) {
    const size_t m = std::min(kBlock, samples.size() - start);
    const double* s = samples.data() + start;
    for (size_t k = 0; k < m; ++k) {
      const double d = (x - s[k]) / bw;
      e[k] = exp_nonpositive(-0.5 * d * d);
    }
    for (size_t k = 0; k < m; ++k) sum += e[k];
  }
  return sum;
}

}  // namespace

std::vector<double> gaussian_kde(std::span<const double> samples, std::span<const double> grid,
                                 double bandwidth) {
  std::vector<double> result(grid.size(), 0.0);
  if (samples.empty()) return result;
  const double bw = bandwidth > 0 ? bandwidth : scott_bandwidth(samples);
  const double norm =
      1.0 / (static_cast<double>(samples.size()) * bw * 2.5066282746310002);
  // Each grid point's sum stays serial; only different points run side by side.
  const size_t grain = std::max<size_t>(1, 65536 / samples.size());
  parallel::for_ranges(grid.size(), grain, [&](size_t begin, size_t end) {
    for (size_t j = begin; j < end; ++j) result[j] = norm * kernel_sum(grid[j], samples, bw);
  });
  return result;
}

}  // namespace veltrano::data
