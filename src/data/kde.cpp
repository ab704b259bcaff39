#include "data/kde.hpp"

#include <cmath>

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

double density_at(double x, std::span<const double> samples, double bw) {
  double sum = 0;
  for (const double s : samples) {
    const double d = (x - s) / bw;
    sum += std::exp(-0.5 * d * d);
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
  for (size_t j = 0; j < grid.size(); ++j) result[j] = norm * density_at(grid[j], samples, bw);
  return result;
}

}  // namespace veltrano::data
