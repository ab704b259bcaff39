#include "gif/quantizer.hpp"

#include <algorithm>
#include <limits>

#include "gif/color_map.hpp"
#include "gif/nearest_search.hpp"
#include "gif/pixel_runs.hpp"

namespace veltrano::gif {

namespace {

// Beyond this many distinct colours (photographs, noise) colours are pooled into 5-bit boxes
// at their mean, which keeps the settling rounds fast and changes the palette little.
constexpr size_t kMaxPoints = size_t{1} << 15;
constexpr int kRounds = 8;

struct Points {
  std::vector<float> r, g, b;
  std::vector<double> weight;

  size_t size() const { return weight.size(); }
  void add(float red, float green, float blue, double w) {
    r.push_back(red);
    g.push_back(green);
    b.push_back(blue);
    weight.push_back(w);
  }
};

uint32_t pack_rgb(const uint8_t* px) {
  return uint32_t{px[0]} << 16 | uint32_t{px[1]} << 8 | px[2];
}

ColorMap<uint32_t> count_colors(std::span<const uint8_t> rgba) {
  ColorMap<uint32_t> counts(1024);
  for_each_run(rgba, [&](const uint8_t* px, size_t, size_t length) {
    if (px[3] != 0) counts[pack_rgb(px)] += static_cast<uint32_t>(length);
    return true;
  });
  return counts;
}

Points weighted_points(const ColorMap<uint32_t>& counts) {
  Points points;
  if (counts.size() <= kMaxPoints) {
    counts.for_each([&](uint32_t key, uint32_t count) {
      points.add(static_cast<float>(key >> 16), static_cast<float>((key >> 8) & 0xFF),
                 static_cast<float>(key & 0xFF), count);
    });
    return points;
  }
  struct Pool {
    double r = 0, g = 0, b = 0, weight = 0;
  };
  ColorMap<Pool> pools(kMaxPoints);
  counts.for_each([&](uint32_t key, uint32_t count) {
    const uint32_t r = key >> 16, g = (key >> 8) & 0xFF, b = key & 0xFF;
    Pool& pool = pools[(r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)];
    const double w = count;
    pool.r += w * r;
    pool.g += w * g;
    pool.b += w * b;
    pool.weight += w;
  });
  pools.for_each([&](uint32_t, const Pool& pool) {
    points.add(static_cast<float>(pool.r / pool.weight), static_cast<float>(pool.g / pool.weight),
               static_cast<float>(pool.b / pool.weight), pool.weight);
  });
  return points;
}

float distance2(const Points& p, size_t i, float r, float g, float b) {
  const float dr = p.r[i] - r, dg = p.g[i] - g, db = p.b[i] - b;
  return dr * dr + dg * dg + db * db;
}

// Palette entries under construction, one array per channel.
struct Centres {
  std::vector<float> r, g, b;

  size_t size() const { return r.size(); }
  void add_point(const Points& p, size_t i) {
    r.push_back(p.r[i]);
    g.push_back(p.g[i]);
    b.push_back(p.b[i]);
  }
  void set_point(size_t c, const Points& p, size_t i) {
    r[c] = p.r[i];
    g[c] = p.g[i];
    b[c] = p.b[i];
  }
};

// Each next entry is the colour whose weight times squared distance to its nearest entry is
// largest, starting from the most frequent colour; stops early once every colour is an entry.
Centres seed(const Points& points, size_t colors) {
  Centres centres;
  const size_t n = points.size();
  std::vector<float> nearest(n, std::numeric_limits<float>::infinity());
  size_t next = static_cast<size_t>(
      std::max_element(points.weight.begin(), points.weight.end()) - points.weight.begin());
  while (true) {
    centres.add_point(points, next);
    if (centres.size() == colors) break;
    const float r = points.r[next], g = points.g[next], b = points.b[next];
    double worst = 0;
    for (size_t i = 0; i < n; ++i) {
      nearest[i] = std::min(nearest[i], distance2(points, i, r, g, b));
      const double score = points.weight[i] * nearest[i];
      if (score > worst) worst = score, next = i;
    }
    if (worst == 0) break;
  }
  return centres;
}

struct Assignment {
  std::vector<uint16_t> centre;
  std::vector<float> distance2;
};

// Gives every point its nearest centre; returns whether any point changed centre.
bool assign(const Points& points, const Centres& centres, Assignment& a) {
  const NearestSearch search(centres.r, centres.g, centres.b);
  bool changed = false;
  for (size_t i = 0; i < points.size(); ++i) {
    const auto [centre, d] = search.find(points.r[i], points.g[i], points.b[i]);
    changed |= a.centre[i] != centre;
    a.centre[i] = centre;
    a.distance2[i] = d;
  }
  return changed;
}

uint8_t to_byte(float v) {
  return static_cast<uint8_t>(std::clamp(static_cast<int>(v + 0.5f), 0, 255));
}

// Moves every centre to the colour that holds at least half of its points' weight if there is
// one (a solid colour stays exact however its anti-aliased edges pull), else to their weighted
// mean; a centre left without points moves to the point worst served.
void move_centres(const Points& points, Centres& centres, Assignment& a) {
  struct Cluster {
    double r = 0, g = 0, b = 0, weight = 0, heaviest = 0;
    size_t heaviest_point = 0;
  };
  std::vector<Cluster> clusters(centres.size());
  for (size_t i = 0; i < points.size(); ++i) {
    Cluster& c = clusters[a.centre[i]];
    const double w = points.weight[i];
    c.r += w * points.r[i];
    c.g += w * points.g[i];
    c.b += w * points.b[i];
    c.weight += w;
    if (w > c.heaviest) c.heaviest = w, c.heaviest_point = i;
  }
  for (size_t k = 0; k < clusters.size(); ++k) {
    const Cluster& c = clusters[k];
    if (c.weight == 0) {
      size_t worst = 0;
      for (size_t i = 1; i < points.size(); ++i) {
        if (points.weight[i] * a.distance2[i] > points.weight[worst] * a.distance2[worst]) {
          worst = i;
        }
      }
      centres.set_point(k, points, worst);
      a.distance2[worst] = 0;
    } else if (2 * c.heaviest >= c.weight) {
      centres.set_point(k, points, c.heaviest_point);
    } else {
      centres.r[k] = static_cast<float>(c.r / c.weight);
      centres.g[k] = static_cast<float>(c.g / c.weight);
      centres.b[k] = static_cast<float>(c.b / c.weight);
    }
  }
}

std::vector<Rgb> choose_palette(std::span<const uint8_t> rgba, int colors) {
  const Points points = weighted_points(count_colors(rgba));
  if (points.size() == 0) return {{0, 0, 0}};
  Centres centres = seed(points, static_cast<size_t>(std::clamp(colors, 1, 256)));
  Assignment a{std::vector<uint16_t>(points.size(), 0), std::vector<float>(points.size(), 0)};
  for (int round = 0; round < kRounds; ++round) {
    if (!assign(points, centres, a) && round > 0) break;
    move_centres(points, centres, a);
  }
  std::vector<Rgb> palette;
  for (size_t c = 0; c < centres.size(); ++c) {
    palette.push_back({to_byte(centres.r[c]), to_byte(centres.g[c]), to_byte(centres.b[c])});
  }
  return palette;
}

NearestSearch palette_search(const std::vector<Rgb>& palette) {
  std::vector<float> channels[3];
  for (const Rgb& entry : palette) {
    for (int c = 0; c < 3; ++c) channels[c].push_back(entry[static_cast<size_t>(c)]);
  }
  return NearestSearch(channels[0], channels[1], channels[2]);
}

}  // namespace

Quantizer::Quantizer(std::span<const uint8_t> rgba, int colors)
    : palette_(choose_palette(rgba, colors)), search_(palette_search(palette_)) {}

uint8_t Quantizer::nearest(uint8_t r, uint8_t g, uint8_t b) const {
  return static_cast<uint8_t>(search_.find(r, g, b).first);
}

}  // namespace veltrano::gif
