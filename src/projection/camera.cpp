/*
 * Places 3-D data on the screen with an orthographic camera. make_camera turns elevation and
 * azimuth into an orthonormal view, right and up triple. project3d maps each point into the unit
 * cube around the origin, then dots it with right and up for its screen position and with view for
 * its depth. cube_screen_bbox gives the camera-plane extent of that cube.
 */
#include "projection/camera.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace veltrano::projection {

namespace {

// (X a + Y b) + Z c, in that order.
double dot(double X, double Y, double Z, const Vec3& v) { return (X * v[0] + Y * v[1]) + Z * v[2]; }

}  // namespace

Camera make_camera(double elev_deg, double azim_deg) {
  constexpr double kRadians = std::numbers::pi / 180;
  const double el = elev_deg * kRadians;
  const double az = azim_deg * kRadians;
  // Spherical to Cartesian: elevation 0, azimuth 0 gives (1, 0, 0).
  Vec3 w{std::cos(az) * std::cos(el), std::sin(az) * std::cos(el), std::sin(el)};
  const double h = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  if (h < 1e-12) {
    w = {0, 0, 0};
  } else {
    for (double& c : w) c /= h;
  }
  // Up axis (0, 0, 1) cross the view; looking straight along z it degenerates.
  Vec3 r{-w[1], w[0], 0};
  const double r2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
  // Near-vertical views, e.g. elevation 90, leave r nearly zero; x is then used as right.
  if (r2 < 1e-12) {
    r = {1, 0, 0};
  } else {
    const double len = std::sqrt(r2);
    if (len < 1e-12) {
      r = {0, 0, 0};
    } else {
      for (double& c : r) c /= len;
    }
  }
  // up = view × right; for view (1, 0, 0) and right (0, 1, 0) it is (0, 0, 1).
  const Vec3 u{w[1] * r[2] - w[2] * r[1], w[2] * r[0] - w[0] * r[2], w[0] * r[1] - w[1] * r[0]};
  return {w, r, u};
}

Projected project3d(std::span<const double> xs, std::span<const double> ys,
                    std::span<const double> zs, const Camera& camera, const DataBox& box,
                    const Viewport& vp) {
  // Extra entries in longer spans are ignored.
  const size_t n = std::min({xs.size(), ys.size(), zs.size()});
  Projected out{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
  for (size_t i = 0; i < n; ++i) {
    // A zero span gives infinities or NaN.
    const double X = (xs[i] - box.xmin) / box.xspan - 0.5;
    const double Y = (ys[i] - box.ymin) / box.yspan - 0.5;
    const double Z = (zs[i] - box.zmin) / box.zspan - 0.5;
    const double px = dot(X, Y, Z, camera.right);
    const double py = dot(X, Y, Z, camera.up);
    out.x[i] = (px - vp.scx) * vp.scale + vp.ccx;
    // Subtracted because device y grows downward.
    out.y[i] = vp.ccy - (py - vp.scy) * vp.scale;
    // Larger depth is nearer the eye, since view points toward it.
    out.depth[i] = dot(X, Y, Z, camera.view);
  }
  return out;
}

ScreenBox cube_screen_bbox(const Camera& camera) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Infinite starts let the first corner set every bound.
  ScreenBox box{kInf, -kInf, kInf, -kInf};
  for (const double X : {-0.5, 0.5}) {
    for (const double Y : {-0.5, 0.5}) {
      for (const double Z : {-0.5, 0.5}) {
        const double px = dot(X, Y, Z, camera.right);
        const double py = dot(X, Y, Z, camera.up);
        box.min_x = std::fmin(box.min_x, px);
        box.max_x = std::fmax(box.max_x, px);
        box.min_y = std::fmin(box.min_y, py);
        box.max_y = std::fmax(box.max_y, py);
      }
    }
  }
  return box;
}

}  // namespace veltrano::projection
