#include "raster/bounded_curves.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrano::raster {

namespace {

struct P {
  double x, y;
};

P mid(P a, P b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Splits of a curve in halves stop here whatever remains: 2^-60 of a curve is below the
// precision of its doubles. Pieces stop splitting long before, once no larger than the box.
constexpr int kMaxDepth = 60;

class Bounder {
 public:
  Bounder(const Transform& t, double x0, double y0, double x1, double y1)
      : t_(t), x0_(x0), y0_(y0), x1_(x1), y1_(y1) {}

  // Small: not inside but no larger than the box, cheap to flatten whole. Across: larger,
  // partly in the box or around its corner. Unusable: a point not finite in device space,
  // which the rasterizer rejects whatever is done here.
  enum class Place { Inside, Beyond, Small, Across, Unusable };

  // Where the control points of a curve lie against the box, in device space.
  template <size_t N>
  Place place(const std::array<P, N>& pts) const {
    bool left = true, right = true, above = true, below = true, inside = true;
    double lo_x = INFINITY, lo_y = INFINITY, hi_x = -INFINITY, hi_y = -INFINITY;
    for (P p : pts) {
      double x = p.x, y = p.y;
      t_.transform(&x, &y);
      if (!std::isfinite(x) || !std::isfinite(y)) return Place::Unusable;
      lo_x = std::min(lo_x, x);
      lo_y = std::min(lo_y, y);
      hi_x = std::max(hi_x, x);
      hi_y = std::max(hi_y, y);
      left = left && x < x0_;
      right = right && x > x1_;
      above = above && y < y0_;
      below = below && y > y1_;
      inside = inside && x >= x0_ && x <= x1_ && y >= y0_ && y <= y1_;
    }
    if (inside) return Place::Inside;
    if (left || right || above || below) return Place::Beyond;
    return hi_x - lo_x <= x1_ - x0_ && hi_y - lo_y <= y1_ - y0_ ? Place::Small : Place::Across;
  }

  void quad(std::array<P, 3> c, agg::path_storage& out, int depth) const {
    const Place where = place(c);
    if (where == Place::Beyond) {
      out.line_to(c[2].x, c[2].y);
    } else if (where != Place::Across || depth >= kMaxDepth) {
      out.curve3(c[1].x, c[1].y, c[2].x, c[2].y);
    } else {
      const P a = mid(c[0], c[1]), b = mid(c[1], c[2]), m = mid(a, b);
      quad({c[0], a, m}, out, depth + 1);
      quad({m, b, c[2]}, out, depth + 1);
    }
  }

  void cubic(std::array<P, 4> c, agg::path_storage& out, int depth) const {
    const Place where = place(c);
    if (where == Place::Beyond) {
      out.line_to(c[3].x, c[3].y);
    } else if (where != Place::Across || depth >= kMaxDepth) {
      out.curve4(c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y);
    } else {
      const P a = mid(c[0], c[1]), b = mid(c[1], c[2]), d = mid(c[2], c[3]);
      const P ab = mid(a, b), bd = mid(b, d), m = mid(ab, bd);
      cubic({c[0], a, ab, m}, out, depth + 1);
      cubic({m, bd, d, c[3]}, out, depth + 1);
    }
  }

 private:
  const Transform& t_;
  double x0_, y0_, x1_, y1_;
};

}  // namespace

std::optional<agg::path_storage> bound_curves(agg::path_storage& path, const Transform& transform,
                                              double page_width, double page_height,
                                              double reach) {
  const double margin = 2 * std::max(page_width, page_height) + reach;
  if (!std::isfinite(margin)) return std::nullopt;
  const Bounder box(transform, -margin, -margin, page_width + margin, page_height + margin);

  // A curve starts at the last vertex read before it, as the curve converter reads the path.
  const unsigned n = path.total_vertices();
  // Whether a curve leaves the box and every curve is usable.
  auto leaves_box = [&] {
    bool found = false;
    P last{0, 0};
    for (unsigned i = 0; i < n;) {
      double x = 0, y = 0;
      const unsigned cmd = path.vertex(i, &x, &y);
      if (cmd == agg::path_cmd_curve3 && i + 1 < n) {
        P c{}, e{};
        path.vertex(i + 1, &e.x, &e.y);
        c = {x, y};
        const Bounder::Place where = box.place(std::array{last, c, e});
        if (where == Bounder::Place::Unusable) return false;
        if (where != Bounder::Place::Inside) found = true;
        last = e;
        i += 2;
      } else if (cmd == agg::path_cmd_curve4 && i + 2 < n) {
        P c1{x, y}, c2{}, e{};
        path.vertex(i + 1, &c2.x, &c2.y);
        path.vertex(i + 2, &e.x, &e.y);
        const Bounder::Place where = box.place(std::array{last, c1, c2, e});
        if (where == Bounder::Place::Unusable) return false;
        if (where != Bounder::Place::Inside) found = true;
        last = e;
        i += 3;
      } else {
        last = {x, y};
        ++i;
      }
    }
    return found;
  };
  if (!leaves_box()) return std::nullopt;

  agg::path_storage out;
  P last{0, 0};
  for (unsigned i = 0; i < n;) {
    double x = 0, y = 0;
    const unsigned cmd = path.vertex(i, &x, &y);
    if (cmd == agg::path_cmd_curve3 && i + 1 < n) {
      P e{};
      path.vertex(i + 1, &e.x, &e.y);
      box.quad({last, P{x, y}, e}, out, 0);
      last = e;
      i += 2;
    } else if (cmd == agg::path_cmd_curve4 && i + 2 < n) {
      P c2{}, e{};
      path.vertex(i + 1, &c2.x, &c2.y);
      path.vertex(i + 2, &e.x, &e.y);
      box.cubic({last, P{x, y}, c2, e}, out, 0);
      last = e;
      i += 3;
    } else {
      out.vertices().add_vertex(x, y, cmd);
      last = {x, y};
      ++i;
    }
  }
  return out;
}

}  // namespace veltrano::raster
