#include "gif/neuquant.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace veltrano::gif {

namespace {

constexpr int kCycles = 100;            // learning cycles over the sample
constexpr int kNetBiasShift = 4;        // colour values carry 4 fraction bits
constexpr int kIntBiasShift = 16;       // frequencies and biases carry 16
constexpr int kIntBias = 1 << kIntBiasShift;
constexpr int kGammaShift = 10;
constexpr int kBetaShift = 10;
constexpr int kBeta = kIntBias >> kBetaShift;
constexpr int kBetaGamma = kIntBias << (kGammaShift - kBetaShift);
constexpr int kRadiusBiasShift = 6;
constexpr int kRadiusDecrease = 30;     // radius shrinks by 1/30 each step
constexpr int kAlphaBiasShift = 10;
constexpr int kInitAlpha = 1 << kAlphaBiasShift;
constexpr int kRadBiasShift = 8;
constexpr int kRadBias = 1 << kRadBiasShift;
constexpr int kAlphaRadBias = 1 << (kAlphaBiasShift + kRadBiasShift);
constexpr std::array<size_t, 4> kPrimes = {499, 491, 487, 503};

// |v| from shifts and xor, which vectorise on every x86-64 (a vector abs needs SSSE3).
inline int magnitude(int v) {
  const int sign = v >> 31;
  return (v ^ sign) - sign;
}

// Contest keys pack a score above the neuron's index, so the smallest key names the first
// neuron with the smallest score. Scores stay far inside the 23 bits this leaves: distances
// are at most 3 · 4080 and biases shifted down to the distance scale stay within ±2^19.
constexpr int kIndexBits = 8;
constexpr int kIndexMask = (1 << kIndexBits) - 1;

}  // namespace

NeuQuant::NeuQuant(std::span<const uint8_t> rgb, int colors, int sample_factor)
    : size_(std::clamp(colors, 1, 256)),
      red_(static_cast<size_t>(size_)),
      green_(static_cast<size_t>(size_)),
      blue_(static_cast<size_t>(size_)),
      bias_(static_cast<size_t>(size_), 0),
      freq_(static_cast<size_t>(size_), kIntBias / size_),
      radius_power_(static_cast<size_t>(std::max(size_ >> 3, 1)), 0) {
  // Start from the grey diagonal so every neuron has a distinct place.
  for (int i = 0; i < size_; ++i) {
    const int v = (i << (kNetBiasShift + 8)) / size_;
    red_[static_cast<size_t>(i)] = green_[static_cast<size_t>(i)] = blue_[static_cast<size_t>(i)] = v;
  }
  if (!rgb.empty()) learn(rgb, std::clamp(sample_factor, 1, 30));
  palette_.reserve(static_cast<size_t>(size_));
  auto to_byte = [](int v) {
    return static_cast<uint8_t>(std::clamp((v + (1 << (kNetBiasShift - 1))) >> kNetBiasShift, 0, 255));
  };
  for (size_t i = 0; i < red_.size(); ++i) {
    palette_.push_back({to_byte(red_[i]), to_byte(green_[i]), to_byte(blue_[i])});
  }
}

void NeuQuant::learn(std::span<const uint8_t> rgb, int sample_factor) {
  const size_t length = rgb.size() / 3 * 3;
  const size_t samples = std::max<size_t>(length / (3 * static_cast<size_t>(sample_factor)), 1);
  const size_t delta = std::max<size_t>(samples / kCycles, 1);
  const int alpha_decrease = 30 + (sample_factor - 1) / 3;

  size_t step = 3;
  if (length >= 3 * kPrimes.back()) {
    for (size_t prime : kPrimes) {
      if (length % prime != 0) {
        step = 3 * prime;
        break;
      }
    }
  }

  int alpha = kInitAlpha;
  int radius = std::max(size_ >> 3, 1) << kRadiusBiasShift;
  auto update_radius_power = [&](int rad) {
    for (int i = 0; i < rad; ++i) {
      radius_power_[static_cast<size_t>(i)] = alpha * (((rad * rad - i * i) * kRadBias) / (rad * rad));
    }
  };
  int rad = radius >> kRadiusBiasShift;
  if (rad <= 1) rad = 0;
  update_radius_power(rad);

  size_t pos = 0;
  for (size_t i = 1; i <= samples; ++i) {
    const int r = rgb[pos] << kNetBiasShift;
    const int g = rgb[pos + 1] << kNetBiasShift;
    const int b = rgb[pos + 2] << kNetBiasShift;
    const int winner = contest(r, g, b);
    move_single(alpha, winner, r, g, b);
    if (rad > 0) move_neighbours(rad, winner, r, g, b);
    pos += step;
    if (pos >= length) pos -= length;
    if (i % delta == 0) {
      alpha -= alpha / alpha_decrease;
      radius -= radius / kRadiusDecrease;
      rad = radius >> kRadiusBiasShift;
      if (rad <= 1) rad = 0;
      update_radius_power(rad);
    }
  }
}

// Finds the closest neuron (which learns) and the best one after the frequency bias, which
// keeps rarely-winning neurons in play. One pass scores every neuron, keeps both minima and
// decays the frequencies; the buffers are distinct, which lets the loop run in vector lanes.
int NeuQuant::contest(int r, int g, int b) {
  const int* __restrict red = red_.data();
  const int* __restrict green = green_.data();
  const int* __restrict blue = blue_.data();
  int* __restrict bias = bias_.data();
  int* __restrict freq = freq_.data();
  const int n = size_;
  int closest = INT_MAX, best = INT_MAX;
  for (int i = 0; i < n; ++i) {
    const int distance = magnitude(red[i] - r) + magnitude(green[i] - g) + magnitude(blue[i] - b);
    const int biased = distance - (bias[i] >> (kIntBiasShift - kNetBiasShift));
    closest = std::min(closest, distance << kIndexBits | i);
    best = std::min(best, biased * (1 << kIndexBits) + i);
    const int beta_freq = freq[i] >> kBetaShift;
    freq[i] -= beta_freq;
    bias[i] += beta_freq << kGammaShift;
  }
  freq[closest & kIndexMask] += kBeta;
  bias[closest & kIndexMask] -= kBetaGamma;
  return best & kIndexMask;
}

void NeuQuant::move_single(int alpha, int i, int r, int g, int b) {
  const auto k = static_cast<size_t>(i);
  red_[k] -= alpha * (red_[k] - r) / kInitAlpha;
  green_[k] -= alpha * (green_[k] - g) / kInitAlpha;
  blue_[k] -= alpha * (blue_[k] - b) / kInitAlpha;
}

// The neurons within `radius` of the winner `i` move towards (r, g, b), less the further they
// are; the two sides are independent runs. Neurons stay between 0 and 255 << 4 and a radius
// power is at most kInitAlpha · kRadBias = kAlphaRadBias, so every product fits an int.
void NeuQuant::move_neighbours(int radius, int i, int r, int g, int b) {
  const int* __restrict power = radius_power_.data();
  int* __restrict red = red_.data() + i;
  int* __restrict green = green_.data() + i;
  int* __restrict blue = blue_.data() + i;
  const int above = std::min(radius, size_ - i) - 1;
  const int below = std::min(radius, i + 1) - 1;
  for (int m = 1; m <= above; ++m) {
    red[m] -= power[m] * (red[m] - r) / kAlphaRadBias;
    green[m] -= power[m] * (green[m] - g) / kAlphaRadBias;
    blue[m] -= power[m] * (blue[m] - b) / kAlphaRadBias;
  }
  for (int m = 1; m <= below; ++m) {
    red[-m] -= power[m] * (red[-m] - r) / kAlphaRadBias;
    green[-m] -= power[m] * (green[-m] - g) / kAlphaRadBias;
    blue[-m] -= power[m] * (blue[-m] - b) / kAlphaRadBias;
  }
}

uint8_t NeuQuant::nearest(uint8_t r, uint8_t g, uint8_t b) const {
  int best = 0, best_distance = INT_MAX;
  for (size_t i = 0; i < palette_.size(); ++i) {
    const int dr = palette_[i][0] - r, dg = palette_[i][1] - g, db = palette_[i][2] - b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<int>(i);
    }
  }
  return static_cast<uint8_t>(best);
}

}  // namespace veltrano::gif
