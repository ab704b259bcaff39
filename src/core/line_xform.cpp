#include "core/line_xform.hpp"

#include <algorithm>
#include <cmath>

#include "core/builders.hpp"

namespace veltrano::core {

namespace {

double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
double norm2(Point a) { return dot(a, a); }
Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
// NaN (from overflowing products) counts as no distance.
double non_negative(double v) { return v > 0 ? v : 0; }

// Merges consecutive points while they stay within a corridor of total width tau around the
// line from the last kept point, and keeps every point where the line doubles back. Points
// stream in one at a time and kept points go straight into the path, so a long run needs no
// buffer of its own.
//
// A line may also turn back inside its corridor without passing the anchor (dense noise, a
// spike drawn out and back). The farthest point reached along the direction is then kept
// before the candidate when it lies more than tau beyond it, so no excursion is cut off.
class RunSimplifier {
 public:
  RunSimplifier(Path& path, double tau) : path_(path), tau_(tau), tau2_(tau * tau) {}

  void push(Point o) {
    ++count_;
    last_in_ = o;
    if (count_ == 1) {
      emit_move(o);
      anchor_ = candidate_ = o;
      return;
    }
    if (!has_direction_) {
      // The direction is the first offset from the anchor longer than tau; the point after
      // it is the first one examined against it.
      if (pending_ && norm2(heading_) > tau2_) {
        set_direction(anchor_, candidate_);
        examine(o);
      } else {
        heading_ = minus(o, anchor_);
        pending_ = true;
        candidate_ = o;
      }
      return;
    }
    examine(o);
  }

  // Ends the run; its last point is always kept, and a two-point run is kept as it is.
  void finish() {
    if (count_ == 2) {
      emit_line(last_in_);
    } else if (count_ > 2) {
      emit_turn();
      if (!(last_in_ == last_out_)) emit_line(last_in_);
    }
  }

 private:
  // The direction from the anchor `from` towards the candidate `to`.
  void set_direction(Point from, Point to) {
    has_direction_ = true;
    heading_ = minus(to, from);
    length2_ = norm2(heading_);
    candidate_t_ = farthest_t_ = length2_;
    farthest_ = to;
  }

  // Keeps the farthest point of the segment when the candidate fell back from it by more
  // than tau along the direction.
  void emit_turn() {
    if (has_direction_ && farthest_t_ - candidate_t_ > tau_ * std::sqrt(length2_)) {
      emit_line(farthest_);
    }
  }

  void examine(Point o) {
    const Point r = minus(o, anchor_);
    const double t = dot(heading_, r);
    bool keep_candidate = t < 0;  // going back past the anchor
    if (!keep_candidate) {
      const double s = non_negative(norm2(r) - t * t / length2_);
      if (heading_.x * r.y - heading_.y * r.x >= 0) {
        right_ = std::max(right_, s);
      } else {
        left_ = std::max(left_, s);
      }
      keep_candidate = tau_ < std::sqrt(left_) + std::sqrt(right_);
    }
    if (keep_candidate) {
      emit_turn();
      emit_line(candidate_);
      anchor_ = candidate_;
      left_ = right_ = 0;
      if (norm2(minus(o, candidate_)) > tau2_) {
        set_direction(candidate_, o);
      } else {
        has_direction_ = false;
        pending_ = false;
      }
    } else {
      candidate_t_ = t;
      if (t > farthest_t_) {
        farthest_t_ = t;
        farthest_ = o;
      }
    }
    candidate_ = o;
  }

  void emit_move(Point p) {
    path_.push_back(PathSeg::move_to(p));
    last_out_ = p;
  }
  void emit_line(Point p) {
    path_.push_back(PathSeg::line_to(p));
    last_out_ = p;
  }

  Path& path_;
  double tau_, tau2_;
  size_t count_ = 0;
  Point anchor_, candidate_, heading_, farthest_, last_in_, last_out_;
  double length2_ = 0, left_ = 0, right_ = 0;
  double candidate_t_ = 0, farthest_t_ = 0;  // projections on the heading from the anchor
  bool has_direction_ = false, pending_ = false;
};

// Runs without simplification go straight into the path.
class RunCopier {
 public:
  explicit RunCopier(Path& path) : path_(path) {}
  void push(Point p) {
    path_.push_back(first_ ? PathSeg::move_to(p) : PathSeg::line_to(p));
    first_ = false;
  }
  void finish() {}

 private:
  Path& path_;
  bool first_ = true;
};

// Feeds each maximal run of finite mapped points to a fresh Run.
template <class Run>
void trace_runs(std::span<const double> xs, std::span<const double> ys,
                const DataTransform& map, auto make_run) {
  const size_t n = std::min(xs.size(), ys.size());
  std::optional<Run> run;
  for (size_t i = 0; i < n; ++i) {
    const Point p{map.x(xs[i]), map.y(ys[i])};
    if (std::isfinite(p.x) && std::isfinite(p.y)) {
      if (!run) run.emplace(make_run());
      run->push(p);
    } else if (run) {
      run->finish();
      run.reset();
    }
  }
  if (run) run->finish();
}

}  // namespace

Path line_path(std::span<const double> xs, std::span<const double> ys, const DataTransform& map,
               LineSimplify simplify) {
  Path path;
  const double tau = simplify.threshold;
  if (simplify.enabled && tau > 0) {
    trace_runs<RunSimplifier>(xs, ys, map, [&] { return RunSimplifier(path, tau); });
  } else {
    path.reserve(std::min(xs.size(), ys.size()));
    trace_runs<RunCopier>(xs, ys, map, [&] { return RunCopier(path); });
  }
  // Growth by doubling may leave up to half the capacity unused on a long simplified line.
  if (path.capacity() > path.size() + path.size() / 4) path.shrink_to_fit();
  return path;
}

void add_line_xform(Scene& scene, std::span<const double> xs, std::span<const double> ys,
                    const DataTransform& map, Stroke stroke, LineSimplify simplify) {
  PathNode node;
  node.path = line_path(xs, ys, map, simplify);
  node.stroke = std::move(stroke);
  scene.append(Node{std::move(node)});
}

Path band_path(std::span<const double> seq, std::span<const double> lo,
               std::span<const double> hi, const DataTransform& map, bool swap_axes) {
  const size_t n = std::min({seq.size(), lo.size(), hi.size()});
  Path path;
  if (n < 2) return path;
  const auto mapped = [&](double along, double across) {
    return swap_axes ? Point{map.x(across), map.y(along)} : Point{map.x(along), map.y(across)};
  };
  const auto finite = [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); };
  std::vector<Point> forward, back;
  forward.reserve(n);
  back.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (const Point p = mapped(seq[i], lo[i]); finite(p)) forward.push_back(p);
    const size_t j = n - 1 - i;
    if (const Point p = mapped(seq[j], hi[j]); finite(p)) back.push_back(p);
  }
  if (forward.size() + back.size() < 3) return path;
  forward.insert(forward.end(), back.begin(), back.end());
  return polyline_path(forward, true);
}

void add_band_xform(Scene& scene, std::span<const double> seq, std::span<const double> lo,
                    std::span<const double> hi, const DataTransform& map, Color fill,
                    bool swap_axes) {
  Path path = band_path(seq, lo, hi, map, swap_axes);
  if (path.empty()) return;
  PathNode node;
  node.path = std::move(path);
  node.fill = fill;
  scene.append(Node{std::move(node)});
}

}  // namespace veltrano::core
