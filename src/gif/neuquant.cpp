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
constexpr size_t kPixelBytes = 4;

// Contest keys pack a score above the neuron's index, so the smallest key names the first
// neuron with the smallest score. Scores stay far inside the 23 bits this leaves: distances
// are at most 3 · 4080 and biases shifted down to the distance scale stay within ±2^19.
constexpr int kIndexBits = 8;
constexpr int kIndexMask = (1 << kIndexBits) - 1;

// The neurons, one array per quantity so that loops over them run in vector lanes. Colours
// carry 4 fraction bits and stay within 0..255 << 4: every move is a fraction of at most one
// of the distance to a sample colour, truncated towards zero.
class Network {
 public:
  explicit Network(int size)
      : size_(size),
        red_(static_cast<size_t>(size)),
        green_(static_cast<size_t>(size)),
        blue_(static_cast<size_t>(size)),
        bias_(static_cast<size_t>(size), 0),
        freq_(static_cast<size_t>(size), kIntBias / size),
        max_reach_(std::max(size >> 3, 1)),
        pull_(static_cast<size_t>(2 * max_reach_ + 1), 0),
        is_decaying_(static_cast<size_t>(size), false) {
    // Start from the grey diagonal so every neuron has a distinct place.
    for (int i = 0; i < size_; ++i) {
      const auto k = static_cast<size_t>(i);
      red_[k] = green_[k] = blue_[k] = (i << (kNetBiasShift + 8)) / size_;
      track_if_decaying(i);
    }
  }

  // Learning runs in one of two builds of the same loop: AVX2 lanes where the processor has
  // them, the x86-64 baseline otherwise. The arithmetic is integer-only, so both builds learn
  // the same network.
  void learn(std::span<const uint8_t> pixels, int sample_factor) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = [] {
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") != 0;
    }();
    if (avx2) return learn_avx2(pixels, sample_factor);
#endif
    learn_baseline(pixels, sample_factor);
  }

  std::vector<std::array<uint8_t, 3>> palette() const {
    auto to_byte = [](int v) {
      const int rounded = (v + (1 << (kNetBiasShift - 1))) >> kNetBiasShift;
      return static_cast<uint8_t>(std::clamp(rounded, 0, 255));
    };
    std::vector<std::array<uint8_t, 3>> colors;
    colors.reserve(red_.size());
    for (size_t i = 0; i < red_.size(); ++i) {
      colors.push_back({to_byte(red_[i]), to_byte(green_[i]), to_byte(blue_[i])});
    }
    return colors;
  }

 private:
#if defined(__x86_64__) && defined(__GNUC__)
  [[gnu::target("avx2")]] void learn_avx2(std::span<const uint8_t> pixels, int sample_factor) {
    train(pixels, sample_factor);
  }
#endif
  void learn_baseline(std::span<const uint8_t> pixels, int sample_factor) {
    train(pixels, sample_factor);
  }

  [[gnu::always_inline]] inline void train(std::span<const uint8_t> pixels, int sample_factor);
  [[gnu::always_inline]] inline void set_pull(int alpha, int rad);
  [[gnu::always_inline]] inline int contest(int r, int g, int b);
  [[gnu::always_inline]] inline void move(int rad, int i, int r, int g, int b);
  void decay_frequencies();
  void track_if_decaying(int neuron);

  int size_;
  std::vector<int> red_, green_, blue_;
  std::vector<int> bias_, freq_;
  // How strongly a neuron d places from the winner moves, at pull_[max_reach_ + d], as a
  // fraction of kAlphaRadBias.
  int max_reach_;
  std::vector<int> pull_;
  // The neurons whose frequency is high enough to decay, each once.
  std::vector<int> decaying_;
  std::vector<bool> is_decaying_;
};

void Network::train(std::span<const uint8_t> pixels, int sample_factor) {
  const size_t count = pixels.size() / kPixelBytes;
  const size_t samples = std::max<size_t>(count / static_cast<size_t>(sample_factor), 1);
  const size_t delta = std::max<size_t>(samples / kCycles, 1);
  const int alpha_decrease = 30 + (sample_factor - 1) / 3;

  size_t step = 1;
  if (count >= kPrimes.back()) {
    for (size_t prime : kPrimes) {
      if (count % prime != 0) {
        step = prime;
        break;
      }
    }
  }

  int alpha = kInitAlpha;
  int radius = std::max(size_ >> 3, 1) << kRadiusBiasShift;
  int rad = radius >> kRadiusBiasShift;
  if (rad <= 1) rad = 0;
  set_pull(alpha, rad);

  size_t pos = 0;
  for (size_t i = 1; i <= samples; ++i) {
    const uint8_t* pixel = &pixels[pos * kPixelBytes];
    const int r = pixel[0] << kNetBiasShift;
    const int g = pixel[1] << kNetBiasShift;
    const int b = pixel[2] << kNetBiasShift;
    const int winner = contest(r, g, b);
    move(rad, winner, r, g, b);
    pos += step;
    if (pos >= count) pos -= count;
    if (i % delta == 0) {
      alpha -= alpha / alpha_decrease;
      radius -= radius / kRadiusDecrease;
      rad = radius >> kRadiusBiasShift;
      if (rad <= 1) rad = 0;
      set_pull(alpha, rad);
    }
  }
}

// The winner moves by alpha / kInitAlpha of its distance to the sample, which is
// alpha · kRadBias / kAlphaRadBias; neighbours closer than `rad` move by less, falling off
// with the square of their distance.
void Network::set_pull(int alpha, int rad) {
  int* centre = pull_.data() + max_reach_;
  centre[0] = alpha * kRadBias;
  for (int d = 1; d < rad; ++d) {
    const int falloff = (rad * rad - d * d) * kRadBias / (rad * rad);
    centre[d] = centre[-d] = alpha * falloff;
  }
}

// Finds the closest neuron (which learns) and the best one after the frequency bias, which
// keeps rarely-winning neurons in play. One pass scores every neuron and keeps both minima;
// the buffers are distinct, which lets the loop run in vector lanes.
int Network::contest(int r, int g, int b) {
  const int* __restrict red = red_.data();
  const int* __restrict green = green_.data();
  const int* __restrict blue = blue_.data();
  const int* __restrict bias = bias_.data();
  const int n = size_;
  int closest = INT_MAX, best = INT_MAX;
  for (int i = 0; i < n; ++i) {
    const int distance = std::abs(red[i] - r) + std::abs(green[i] - g) + std::abs(blue[i] - b);
    const int biased = distance - (bias[i] >> (kIntBiasShift - kNetBiasShift));
    closest = std::min(closest, distance << kIndexBits | i);
    best = std::min(best, biased * (1 << kIndexBits) + i);
  }
  decay_frequencies();
  const int winner = closest & kIndexMask;
  freq_[static_cast<size_t>(winner)] += kBeta;
  bias_[static_cast<size_t>(winner)] -= kBetaGamma;
  track_if_decaying(winner);
  return best & kIndexMask;
}

// Every contest takes 1/1024 of each frequency (rounded down) and adds it to the bias. Below
// 1024 that changes nothing, and only frequent winners climb above it, so just they are kept
// in a list and visited.
void Network::decay_frequencies() {
  for (size_t k = 0; k < decaying_.size();) {
    const auto i = static_cast<size_t>(decaying_[k]);
    const int beta_freq = freq_[i] >> kBetaShift;
    freq_[i] -= beta_freq;
    bias_[i] += beta_freq << kGammaShift;
    if (freq_[i] >> kBetaShift == 0) {
      is_decaying_[i] = false;
      decaying_[k] = decaying_.back();
      decaying_.pop_back();
    } else {
      ++k;
    }
  }
}

void Network::track_if_decaying(int neuron) {
  const auto i = static_cast<size_t>(neuron);
  if (!is_decaying_[i] && freq_[i] >> kBetaShift != 0) {
    is_decaying_[i] = true;
    decaying_.push_back(neuron);
  }
}

// The winner `i` and its neighbours closer than `rad` (none when it is 0) move towards
// (r, g, b), in one straight run. A pull is at most kInitAlpha · kRadBias = kAlphaRadBias and a
// colour difference at most 4080, so every product fits an int.
void Network::move(int rad, int i, int r, int g, int b) {
  const int reach = std::max(rad - 1, 0);
  const int lo = std::max(i - reach, 0);
  const int hi = std::min(i + reach, size_ - 1);
  const int* __restrict centre = pull_.data() + max_reach_;
  int* __restrict red = red_.data();
  int* __restrict green = green_.data();
  int* __restrict blue = blue_.data();
  for (int k = lo; k <= hi; ++k) {
    const int pull = centre[k - i];
    red[k] -= pull * (red[k] - r) / kAlphaRadBias;
    green[k] -= pull * (green[k] - g) / kAlphaRadBias;
    blue[k] -= pull * (blue[k] - b) / kAlphaRadBias;
  }
}

}  // namespace

NeuQuant::NeuQuant(std::span<const uint8_t> pixels, int colors, int sample_factor) {
  Network network(std::clamp(colors, 1, 256));
  if (pixels.size() >= kPixelBytes) network.learn(pixels, std::clamp(sample_factor, 1, 30));
  palette_ = network.palette();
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
