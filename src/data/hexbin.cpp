/*
 * Counts points into two interleaved hexagon lattices. The box is widened where empty, and the
 * cell sizes sx and sy are derived from it. Each finite point goes to the nearer of its rounded
 * lattice-1 point and the lattice-2 center of its floor cell. Then every cell is emitted with its
 * center and count.
 */
#include "data/hexbin.hpp"

#include "data/guards.hpp"

#include <algorithm>
#include <cmath>

namespace veltrano::data {

namespace {

// A degenerate or reversed interval is ordered and, when empty, widened by 10% each way.
std::pair<double, double> widened(double a, double b) {
  // fmin and fmax drop a single NaN argument and order a reversed pair.
  double mn = std::fmin(a, b);
  double mx = std::fmax(a, b);
  if (mx > mn) return {mn, mx};
  // For example, a = b = 5 gives {4.5, 5.5}, and a = b = -2 gives {-2.2, -1.8}.
  if (mn != 0 || mx != 0) return {mn - std::fabs(mn) * 0.1, mx + std::fabs(mx) * 0.1};
  return {-0.1, 0.1};
}

}  // namespace

std::vector<HexCell> hexbin(std::span<const double> xs, std::span<const double> ys,
                            uint64_t gridsize, const Bounds2d& box) {
  const uint64_t nx = std::max<uint64_t>(gridsize, 1);
  // ny is nx divided by the square root of 3, truncated, and at least 1. For example, nx = 10
  // gives ny = 5.
  const uint64_t ny = std::max<uint64_t>(
      static_cast<uint64_t>(static_cast<double>(nx) / 1.7320508075688772), 1);
  // For example, nx = 10 and ny = 5 give 11 * 6 + 10 * 5 = 116 cells.
  const double cells = (static_cast<double>(nx) + 1) * (static_cast<double>(ny) + 1) +
                       static_cast<double>(nx) * static_cast<double>(ny);
  check_alloc("hexbin", std::to_string(nx) + " x " + std::to_string(ny) + " hexagons",
              cells * (sizeof(HexCell) + kListedFloatTripleBytes));

  const auto [xmin, xmax] = widened(box.xlo, box.xhi);
  const auto [ymin, ymax] = widened(box.ylo, box.yhi);
  // The x range is padded by a relative 1e-9 on both sides, so sx spans slightly more than the
  // box.
  const double pad = (xmax - xmin) * 1e-9;
  const double x0 = xmin - pad;
  const double sx = ((pad + xmax) - x0) / static_cast<double>(nx);
  const double sy = (ymax - ymin) / static_cast<double>(ny);

  const uint64_t rows1 = ny + 1;
  std::vector<double> lattice1((nx + 1) * rows1, 0.0);  // index ix * (ny + 1) + iy
  std::vector<double> lattice2(nx * ny, 0.0);           // index ix * ny + iy
  const double lim1x = static_cast<double>(nx + 1), lim1y = static_cast<double>(ny + 1);
  const double lim2x = static_cast<double>(nx), lim2y = static_cast<double>(ny);

  const size_t m = std::min(xs.size(), ys.size());
  for (size_t i = 0; i < m; ++i) {
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) continue;
    const double hx = (xs[i] - x0) / sx;
    const double hy = (ys[i] - ymin) / sy;
    const double rx = std::round(hx), ry = std::round(hy);
    const double fx = std::floor(hx), fy = std::floor(hy);
    // y offsets are weighted by 3 in both distances. The <= sends an exact tie to lattice 1.
    const double d1 = (hx - rx) * (hx - rx) + 3 * ((hy - ry) * (hy - ry));
    const double d2 =
        (hx - fx - 0.5) * (hx - fx - 0.5) + 3 * ((hy - fy - 0.5) * (hy - fy - 0.5));
    if (d1 <= d2) {
      // Points outside the box can round past either lattice; these bounds drop them instead of
      // indexing out of range.
      if (rx >= 0 && rx < lim1x && ry >= 0 && ry < lim1y) {
        lattice1[static_cast<size_t>(rx) * rows1 + static_cast<size_t>(ry)] += 1;
      }
    } else if (fx >= 0 && fx < lim2x && fy >= 0 && fy < lim2y) {
      lattice2[static_cast<size_t>(fx) * ny + static_cast<size_t>(fy)] += 1;
    }
  }

  std::vector<HexCell> out;
  out.reserve(lattice1.size() + lattice2.size());
  // Storage is column-major (ix first), but output runs row by row, so this loop nests iy outside.
  for (uint64_t iy = 0; iy <= ny; ++iy) {
    for (uint64_t ix = 0; ix <= nx; ++ix) {
      out.push_back({static_cast<double>(ix) * sx + x0, static_cast<double>(iy) * sy + ymin,
                     lattice1[ix * rows1 + iy]});
    }
  }
  for (uint64_t iy = 0; iy < ny; ++iy) {
    for (uint64_t ix = 0; ix < nx; ++ix) {
      // Lattice-2 centers sit half a step right and up from the grid points.
      out.push_back({(static_cast<double>(ix) + 0.5) * sx + x0,
                     (static_cast<double>(iy) + 0.5) * sy + ymin, lattice2[ix * ny + iy]});
    }
  }
  return out;
}

}  // namespace veltrano::data
