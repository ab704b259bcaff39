#include "data/contour_lines.hpp"

#include "data/guards.hpp"

#include "core/error.hpp"
#include "parallel/pool.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace veltrano::data {

namespace {

constexpr uint32_t kNone = UINT32_MAX;

// One marching-squares segment; end k lies on cell edge `edge[k]`.
struct IsoSeg {
  ContourPoint end[2];
  uint64_t edge[2];
};

// Edge id -> the (at most two) segments ending on it, slots filled in order. Open addressing
// with linear probing, sized for the level's segments.
class EdgeTable {
 public:
  explicit EdgeTable(size_t segments)
      : mask_(std::bit_ceil(std::max<size_t>(segments * 4, 16)) - 1), entries_(mask_ + 1) {}

  void add(uint64_t edge, uint32_t segment) {
    Entry& e = entries_[index_of(edge)];
    e.edge = edge;
    if (e.slot[0] == kNone) {
      e.slot[0] = segment;
    } else if (e.slot[1] == kNone) {
      e.slot[1] = segment;
    } else {
      throw InternalError("contour edge shared by more than two segments");
    }
  }

  const uint32_t* slots(uint64_t edge) const { return entries_[index_of(edge)].slot; }

 private:
  struct Entry {
    uint64_t edge = UINT64_MAX;
    uint32_t slot[2] = {kNone, kNone};
  };

  // The entry holding `edge`, or the free entry where it belongs.
  size_t index_of(uint64_t edge) const {
    size_t i = static_cast<size_t>((edge * 0x9E3779B97F4A7C15ull) >> 20) & mask_;
    while (entries_[i].edge != edge && entries_[i].edge != UINT64_MAX) i = (i + 1) & mask_;
    return i;
  }

  size_t mask_;
  std::vector<Entry> entries_;
};

double crossing(double level, double a, double b) { return b == a ? 0.5 : (level - a) / (b - a); }

// Marks the vertices of row r at or above the level (NaN is below every level).
void classify_row(std::span<const double> z, uint64_t w, uint64_t r, double level,
                  std::vector<uint8_t>& high) {
  const double* row = z.data() + r * w;
  for (uint64_t c = 0; c < w; ++c) high[c] = row[c] >= level;
}

// The segments of every cell at one level, in cell order.
std::vector<IsoSeg> march(std::span<const double> z, uint64_t w, uint64_t h, double level) {
  std::vector<IsoSeg> segs;
  std::vector<uint8_t> upper(w), lower(w);
  classify_row(z, w, 0, level, upper);
  for (uint64_t t = 0; t + 1 < h; ++t) {
    classify_row(z, w, t + 1, level, lower);
    for (uint64_t i = 0; i + 1 < w; ++i) {
      const int code = upper[i] * 8 + upper[i + 1] * 4 + lower[i + 1] * 2 + lower[i];
      if (code == 0 || code == 15) continue;
      // Only crossed cells need their corners: a non-finite corner skips the cell.
      const uint64_t k = t * w + i;
      const double tl = z[k], tr = z[k + 1], br = z[k + w + 1], bl = z[k + w];
      if (!(std::isfinite(tl) && std::isfinite(tr) && std::isfinite(br) && std::isfinite(bl))) {
        continue;
      }
      const auto x = static_cast<double>(i), y = static_cast<double>(t);
      const ContourPoint T{x + crossing(level, tl, tr), y};
      const ContourPoint R{x + 1, y + crossing(level, tr, br)};
      const ContourPoint B{x + crossing(level, bl, br), y + 1};
      const ContourPoint L{x, y + crossing(level, tl, bl)};
      const uint64_t top = 2 * k, left = 2 * k + 1, right = 2 * (k + 1) + 1,
                     bottom = 2 * (k + w);
      auto add = [&](ContourPoint p, uint64_t pe, ContourPoint q, uint64_t qe) {
        segs.push_back({{p, q}, {pe, qe}});
      };
      const double mean = (tl + tr + br + bl) * 0.25;
      switch (code) {
        case 1: case 14: add(B, bottom, L, left); break;
        case 2: case 13: add(R, right, B, bottom); break;
        case 3: case 12: add(R, right, L, left); break;
        case 4: case 11: add(T, top, R, right); break;
        case 6: case 9: add(T, top, B, bottom); break;
        case 7: case 8: add(T, top, L, left); break;
        case 5: case 10:
          // Saddle: the corners on the mean's side of the level stay connected.
          if ((code == 5) == (level <= mean)) {
            add(L, left, T, top);
            add(R, right, B, bottom);
          } else {
            add(T, top, R, right);
            add(B, bottom, L, left);
          }
          break;
        default: break;
      }
    }
    std::swap(upper, lower);
  }
  return segs;
}

class Stitcher {
 public:
  Stitcher(const std::vector<IsoSeg>& segs, uint32_t level_index, std::vector<ContourLine>& out)
      : segs_(segs), table_(segs.size()), visited_(segs.size(), false), level_(level_index),
        out_(out) {
    for (uint32_t s = 0; s < segs.size(); ++s) {
      table_.add(segs[s].edge[0], s);
      table_.add(segs[s].edge[1], s);
    }
  }

  void run() {
    // Open lines first, each from an end that no other segment shares.
    for (uint32_t s = 0; s < segs_.size(); ++s) {
      if (visited_[s]) continue;
      if (single(segs_[s].edge[0])) {
        walk(s, 0);
      } else if (single(segs_[s].edge[1])) {
        walk(s, 1);
      }
    }
    // What remains forms loops.
    for (uint32_t s = 0; s < segs_.size(); ++s) {
      if (!visited_[s]) walk(s, 0);
    }
  }

 private:
  bool single(uint64_t edge) const { return table_.slots(edge)[1] == kNone; }

  void walk(uint32_t s, int entry_end) {
    const uint64_t start = segs_[s].edge[entry_end];
    ContourLine line{level_, false, {segs_[s].end[entry_end]}};
    uint64_t prev = start;
    for (;;) {
      visited_[s] = true;
      const IsoSeg& seg = segs_[s];
      const int exit_end = prev == seg.edge[0] ? 1 : 0;
      const uint64_t exit = seg.edge[exit_end];
      if (exit == start) {
        line.closed = true;
        break;
      }
      line.points.push_back(seg.end[exit_end]);
      const uint32_t* slot = table_.slots(exit);
      uint32_t next = kNone;
      for (int k = 0; k < 2 && next == kNone; ++k) {
        if (slot[k] != kNone && !visited_[slot[k]]) next = slot[k];
      }
      if (next == kNone) break;
      s = next;
      prev = exit;
    }
    out_.push_back(std::move(line));
  }

  const std::vector<IsoSeg>& segs_;
  EdgeTable table_;
  std::vector<bool> visited_;
  uint32_t level_;
  std::vector<ContourLine>& out_;
};

}  // namespace

std::vector<ContourLine> contour_lines(std::span<const double> values, uint64_t w, uint64_t h,
                                       std::span<const double> levels) {
  check_grid("contour_lines", values.size(), w, h);
  std::vector<ContourLine> lines;
  if (w < 2 || h < 2) return lines;
  // Levels are traced independently and joined in level order.
  auto per_level = parallel::map_collect(levels.size(), [&](size_t li) {
    std::vector<ContourLine> out;
    const std::vector<IsoSeg> segs = march(values, w, h, levels[li]);
    if (segs.size() >= kNone) throw AllocError("contour_lines: too many segments at one level");
    Stitcher(segs, static_cast<uint32_t>(li), out).run();
    return out;
  });
  for (auto& level_lines : per_level) {
    for (auto& line : level_lines) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace veltrano::data
