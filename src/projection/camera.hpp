#pragma once

#include <array>
#include <span>
#include <vector>

namespace veltrano::projection {

using Vec3 = std::array<double, 3>;

// An orthographic camera looking at the origin from elevation/azimuth (degrees): `view`
// points from the origin towards the eye, `right` and `up` span the screen plane.
struct Camera {
  Vec3 view, right, up;
};

Camera make_camera(double elev_deg, double azim_deg);

// The data box: each axis maps [min, min + span] onto [-0.5, 0.5].
struct DataBox {
  double xmin, xspan, ymin, yspan, zmin, zspan;
};

// Device placement: camera-plane point (scx, scy) lands on device point (ccx, ccy), `scale`
// device units per camera-plane unit, device y growing downward.
struct Viewport {
  double ccx, ccy, scx, scy, scale;
};

struct Projected {
  std::vector<double> x, y, depth;
};

// Projects the first min(len) vertices; non-finite inputs propagate.
Projected project3d(std::span<const double> xs, std::span<const double> ys,
                    std::span<const double> zs, const Camera& camera, const DataBox& box,
                    const Viewport& viewport);

struct ScreenBox {
  double min_x, max_x, min_y, max_y;
};

// The camera-plane bounding box of the eight corners of the cube [-0.5, 0.5]^3.
ScreenBox cube_screen_bbox(const Camera& camera);

}  // namespace veltrano::projection
