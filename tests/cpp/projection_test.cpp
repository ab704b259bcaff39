/*
 * Checks the camera frame that make_camera builds from two angles: at (0, 0) it views along x with
 * y as right and z up, at a first angle of 90 right stays x for any second angle, and at other
 * angles all three vectors stay orthonormal.
 */
#include <gtest/gtest.h>

#include "projection/camera.hpp"

using namespace veltrano::projection;

TEST(Camera, FrontView) {
  const Camera c = make_camera(0, 0);
  EXPECT_EQ(c.view, (Vec3{1, 0, 0}));
  EXPECT_EQ(c.right[1], 1);
  EXPECT_EQ(c.up, (Vec3{0, 0, 1}));
}

TEST(Camera, LookingDownTheZAxisUsesXAsRight) {
  for (const double azim : {0.0, 45.0, 270.0}) {
    const Camera c = make_camera(90, azim);
    EXPECT_EQ(c.right, (Vec3{1, 0, 0}));
    EXPECT_NEAR(c.up[1], 1, 1e-12);
  }
}

TEST(Camera, VectorsAreOrthonormal) {
  const Camera c = make_camera(31, -117);
  auto dot = [](const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  EXPECT_NEAR(dot(c.view, c.right), 0, 1e-15);
  EXPECT_NEAR(dot(c.view, c.up), 0, 1e-15);
  EXPECT_NEAR(dot(c.right, c.up), 0, 1e-15);
  EXPECT_NEAR(dot(c.up, c.up), 1, 1e-15);
}
