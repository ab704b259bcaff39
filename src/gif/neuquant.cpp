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

}  // namespace

NeuQuant::NeuQuant(std::span<const uint8_t> rgb, int colors, int sample_factor)
    : size_(std::clamp(colors, 1, 256)),
      network_(static_cast<size_t>(size_)),
      bias_(static_cast<size_t>(size_), 0),
      freq_(static_cast<size_t>(size_), kIntBias / size_),
      radius_power_(static_cast<size_t>(std::max(size_ >> 3, 1)), 0) {
  // Start from the grey diagonal so every neuron has a distinct place.
  for (int i = 0; i < size_; ++i) {
    const int v = (i << (kNetBiasShift + 8)) / size_;
    network_[static_cast<size_t>(i)] = {v, v, v};
  }
  if (!rgb.empty()) learn(rgb, std::clamp(sample_factor, 1, 30));
  palette_.reserve(static_cast<size_t>(size_));
  for (const auto& n : network_) {
    std::array<uint8_t, 3> c{};
    for (int k = 0; k < 3; ++k) {
      const int v = (n[static_cast<size_t>(k)] + (1 << (kNetBiasShift - 1))) >> kNetBiasShift;
      c[static_cast<size_t>(k)] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
    palette_.push_back(c);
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
// keeps rarely-winning neurons in play.
int NeuQuant::contest(int r, int g, int b) {
  int best_distance = INT_MAX, best_biased = INT_MAX;
  int best = 0, best_biased_index = 0;
  for (int i = 0; i < size_; ++i) {
    const auto& n = network_[static_cast<size_t>(i)];
    const int distance = std::abs(n[0] - r) + std::abs(n[1] - g) + std::abs(n[2] - b);
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
    const int biased = distance - (bias_[static_cast<size_t>(i)] >> (kIntBiasShift - kNetBiasShift));
    if (biased < best_biased) {
      best_biased = biased;
      best_biased_index = i;
    }
    const int beta_freq = freq_[static_cast<size_t>(i)] >> kBetaShift;
    freq_[static_cast<size_t>(i)] -= beta_freq;
    bias_[static_cast<size_t>(i)] += beta_freq << kGammaShift;
  }
  freq_[static_cast<size_t>(best)] += kBeta;
  bias_[static_cast<size_t>(best)] -= kBetaGamma;
  return best_biased_index;
}

void NeuQuant::move_single(int alpha, int i, int r, int g, int b) {
  auto& n = network_[static_cast<size_t>(i)];
  n[0] -= alpha * (n[0] - r) / kInitAlpha;
  n[1] -= alpha * (n[1] - g) / kInitAlpha;
  n[2] -= alpha * (n[2] - b) / kInitAlpha;
}

void NeuQuant::move_neighbours(int radius, int i, int r, int g, int b) {
  const int lo = std::max(i - radius, -1);
  const int hi = std::min(i + radius, size_);
  int up = i + 1, down = i - 1, m = 1;
  auto pull = [&](int index, int a) {
    auto& n = network_[static_cast<size_t>(index)];
    n[0] -= static_cast<int>(static_cast<long long>(a) * (n[0] - r) / kAlphaRadBias);
    n[1] -= static_cast<int>(static_cast<long long>(a) * (n[1] - g) / kAlphaRadBias);
    n[2] -= static_cast<int>(static_cast<long long>(a) * (n[2] - b) / kAlphaRadBias);
  };
  while (up < hi || down > lo) {
    const int a = radius_power_[static_cast<size_t>(m++)];
    if (up < hi) pull(up++, a);
    if (down > lo) pull(down--, a);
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
