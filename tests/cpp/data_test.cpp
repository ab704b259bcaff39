#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/error.hpp"
#include "data/contour_lines.hpp"
#include "data/guards.hpp"

using namespace veltrano;
using namespace veltrano::data;

TEST(SaturatingIndex, TruncatesLikeAnUnsignedCast) {
  EXPECT_EQ(saturating_index(2.9), 2u);
  EXPECT_EQ(saturating_index(-0.5), 0u);
  EXPECT_EQ(saturating_index(NAN), 0u);
  EXPECT_EQ(saturating_index(1e30), UINT64_MAX);
  EXPECT_EQ(saturating_index(INFINITY), UINT64_MAX);
}

TEST(Guards, GridMessages) {
  EXPECT_NO_THROW(check_grid("f", 6, 2, 3));
  EXPECT_NO_THROW(check_grid("f", 7, 2, 3));
  try {
    check_grid("f", 5, 2, 3);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(),
                 "f: grid is 2x3 = 6 values but only 5 were given; rows must all be the same length");
  }
  try {
    check_grid("g", 0, UINT64_MAX, 2);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "g: grid shape 18446744073709551615x2 overflows");
  }
}

TEST(Guards, AllocLimitIsInclusive) {
  EXPECT_NO_THROW(check_alloc("x", "y", 4e9));
  try {
    check_alloc("hist2d", "40000 x 20000 bins", 6.4e9);
    FAIL();
  } catch (const AllocError& e) {
    EXPECT_STREQ(e.what(),
                 "hist2d would allocate 40000 x 20000 bins (6.4 GB, limit 4 GB); reduce the "
                 "resolution or the bin count");
  }
}

TEST(ContourStitching, TwoPeaksGiveTwoLoopsAndARidgeTwoOpenLines) {
  // Two separate peaks in a 5 x 3 field.
  const std::vector<double> peaks{0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  const std::vector<double> level{0.5};
  const auto loops = contour_lines(peaks, 5, 3, level);
  ASSERT_EQ(loops.size(), 2u);
  EXPECT_TRUE(loops[0].closed && loops[1].closed);
  EXPECT_EQ(loops[0].points.size(), 4u);
  EXPECT_LT(loops[0].points[0].x, loops[1].points[0].x);

  // A ridge along the middle row crosses the whole field: two open lines, each one polyline.
  const std::vector<double> ridge{0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0};
  const auto open = contour_lines(ridge, 4, 3, level);
  ASSERT_EQ(open.size(), 2u);
  for (const auto& line : open) {
    EXPECT_FALSE(line.closed);
    EXPECT_EQ(line.points.size(), 4u);
  }
}
