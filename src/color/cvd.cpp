/*
 * Simulates color-vision deficiencies by applying one matrix per kind to linear sRGB, and scores
 * tables. The safety score measures how much of the smallest CAM16-UCS separation between sampled
 * entries survives simulation. The uniformity score measures how even the steps between
 * neighbouring entries are.
 */
#include "color/cvd.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/error.hpp"

namespace veltrano::color {

namespace {

using Matrix = std::array<Triple, 3>;

// The value of CvdKind indexes this array, so the rows must stay in enum order.
constexpr std::array<Matrix, 3> kSimulation = {{
    {{{0.152286, 1.052583, -0.204868},
      {0.114503, 0.786281, 0.099216},
      {-0.003882, -0.048116, 1.051998}}},
    {{{0.367322, 0.860646, -0.227968},
      {0.280085, 0.672501, 0.047413},
      {-0.011820, 0.042940, 0.968881}}},
    {{{1.255528, -0.076749, -0.178779},
      {-0.078411, 0.930809, 0.147602},
      {0.004733, 0.691367, 0.303900}}},
}};

// How a debug representation quotes a string: double quotes, backslash escapes.
std::string quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u{";
          if (c >= 0x10) out += kHex[c >> 4];
          out += kHex[c & 0xf];
          out += '}';
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

// Smallest distance over all unordered pairs; NaN distances never lower it.
double min_pair_distance(std::span<const Rgb> colors) {
  std::vector<Triple> points(colors.size());
  std::transform(colors.begin(), colors.end(), points.begin(), cam16ucs_cartesian);
  // Starting at infinity means fewer than two colors yield infinity.
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < points.size(); ++i) {
    for (size_t j = i + 1; j < points.size(); ++j) {
      const double d = euclidean_distance(points[i], points[j]);
      if (d < best) best = d;
    }
  }
  return best;
}

}  // namespace

CvdKind parse_cvd_kind(std::string_view name) {
  if (name == "protanopia") return CvdKind::Protanopia;
  if (name == "deuteranopia") return CvdKind::Deuteranopia;
  if (name == "tritanopia") return CvdKind::Tritanopia;
  throw Error("unknown CVD kind " + quoted(name));
}

Rgb simulate_cvd(Rgb rgb, CvdKind kind) {
  const Triple c = srgb_to_linear(rgb);
  const Matrix& m = kSimulation[static_cast<size_t>(kind)];
  Rgb out{};
  for (size_t i = 0; i < 3; ++i) {
    out[i] = to_byte(encode_srgb(m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2]));
  }
  return out;
}

double cvd_safety_ratio(std::span<const Rgb> table, CvdKind kind) {
  std::vector<Rgb> samples;
  const size_t n = table.size();
  // Tables of up to 16 entries are used whole. Larger tables are sampled at 16 evenly spaced
  // indices that include both ends; for n = 256, k = 1 picks index 17 and k = 15 picks 255.
  if (n < 17) {
    samples.assign(table.begin(), table.end());
  } else {
    for (size_t k = 0; k < 16; ++k) samples.push_back(table[(n - 1) * k / 15]);
  }
  const double normal = min_pair_distance(samples);
  // Two indistinguishable samples count as fully safe, rather than dividing by a near-zero
  // distance.
  if (normal <= 1e-9) return 1.0;
  for (Rgb& c : samples) c = simulate_cvd(c, kind);
  const double ratio = min_pair_distance(samples) / normal;
  // With fewer than two samples this is inf / inf = NaN, which is returned unclamped.
  return std::isnan(ratio) ? ratio : std::clamp(ratio, 0.0, 1.0);
}

double perceptual_uniformity(std::span<const Rgb> table) {
  const size_t n = table.size();
  if (n < 3) return 0.0;
  std::vector<Triple> points(n);
  std::transform(table.begin(), table.end(), points.begin(), cam16ucs_cartesian);
  std::vector<double> steps(n - 1);
  double sum = 0.0;
  for (size_t i = 0; i + 1 < n; ++i) {
    steps[i] = euclidean_distance(points[i], points[i + 1]);
    sum += steps[i];
  }
  const double mean = sum / static_cast<double>(n - 1);
  // A table with no change at all scores 0 rather than dividing by zero.
  if (mean <= 1e-9) return 0.0;
  double squares = 0.0;
  for (const double d : steps) squares += (d - mean) * (d - mean);
  // Example: steps of 1 and 3 give a mean of 2 and a deviation of 1, so the result is 0.5.
  return std::sqrt(squares / static_cast<double>(n - 1)) / mean;
}

}  // namespace veltrano::color
