/*
 * Checks the data helpers against simple reference rules: saturating_index, the grid and
 * allocation guards with their exact messages, contour stitching into closed loops and open lines,
 * Snapshot copies and their finite extent against data_range, and histogram and hist2d counts
 * against a loop that bins one value at a time. Long pseudo-random inputs mix in NaN, infinities
 * and negative zero, and comparisons go by bit pattern, so the sign of a zero and the placement of
 * NaN both count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/error.hpp"
#include "data/contour_lines.hpp"
#include "data/guards.hpp"
#include "data/histogram.hpp"
#include "data/ranges.hpp"
#include "data/snapshot.hpp"

using namespace veltrano;
using namespace veltrano::data;

// Truncates toward zero; negative and NaN inputs give 0, and anything past the uint64 range,
// infinity included, saturates at UINT64_MAX.
TEST(SaturatingIndex, TruncatesLikeAnUnsignedCast) {
  EXPECT_EQ(saturating_index(2.9), 2u);
  EXPECT_EQ(saturating_index(-0.5), 0u);
  EXPECT_EQ(saturating_index(NAN), 0u);
  EXPECT_EQ(saturating_index(1e30), UINT64_MAX);
  EXPECT_EQ(saturating_index(INFINITY), UINT64_MAX);
}

// A rows × columns grid needs at least that many values: 6 or 7 values pass for 2 × 3, while 5
// throws.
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
  // A shape whose product overflows uint64 throws its own message, whatever the value count.
  try {
    check_grid("g", 0, UINT64_MAX, 2);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "g: grid shape 18446744073709551615x2 overflows");
  }
}

// The limit is 4e9 bytes and a request of exactly that passes; the 6.4e9 below is 40000 × 20000
// bins × 8 bytes, reported as 6.4 GB.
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
  // In the 4 × 3 ridge each line crosses one edge per column, so it has four points.
  const auto open = contour_lines(ridge, 4, 3, level);
  ASSERT_EQ(open.size(), 2u);
  for (const auto& line : open) {
    EXPECT_FALSE(line.closed);
    EXPECT_EQ(line.points.size(), 4u);
  }
}

namespace {

// Values drawn from `pick` with a NaN, an infinity or a signed zero mixed in now and then.
template <class Pick>
std::vector<double> mixed_values(size_t n, uint64_t seed, Pick pick) {
  // Xorshift steps with shifts 13, 7 and 17; r from 0 to 3 picks NaN, +inf, -inf or -0.0, about
  // one value in 250, and otherwise state >> 16 goes to pick. The same seed always yields the same
  // values.
  std::vector<double> values(n);
  uint64_t state = seed;
  for (double& v : values) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    const uint64_t r = state % 1000;
    v = r == 0 ? NAN : r == 1 ? HUGE_VAL : r == 2 ? -HUGE_VAL : r == 3 ? -0.0 : pick(state >> 16);
  }
  return values;
}

// Compares bit patterns, so 0.0 and -0.0 differ and a NaN matches an identical NaN.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_bytes(std::span<const double> a, const std::vector<double>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](double x, double y) { return same_bits(x, y); });
}

}  // namespace

TEST(Snapshot, CopiesAndScansLikeDataRange) {
  // Sizes on both sides of the small-copy limit, with odd tails.
  for (const size_t n : {size_t{0}, size_t{3}, size_t{1001}, size_t{524'287}, size_t{700'003}}) {
    for (const bool zeros_only : {false, true}) {
      auto values = mixed_values(n, 7 + n, [&](uint64_t r) {
        return zeros_only ? 0.0 : static_cast<double>(r % 2001) / 1000.0 - 1.0;
      });
      // zeros_only runs are otherwise all +0.0, so one -0.0 (or one +0.0 among mixed values) tests
      // which signed zero the extent reports.
      if (n > 10) values[n / 2] = zeros_only ? -0.0 : 0.0;
      const Snapshot scanned = Snapshot::copy(values, true);
      const Snapshot plain = Snapshot::copy(values, false);
      EXPECT_TRUE(same_bytes(scanned.values(), values));
      EXPECT_TRUE(same_bytes(plain.values(), values));
      const auto expected = data_range(values);
      // Both extents must agree with data_range on presence and on the exact bits of lo and hi.
      for (const auto& got : {scanned.finite_extent(), plain.finite_extent()}) {
        ASSERT_EQ(got.has_value(), expected.has_value()) << n;
        if (expected) {
          EXPECT_TRUE(same_bits(got->lo, expected->lo)) << n << " " << got->lo;
          EXPECT_TRUE(same_bits(got->hi, expected->hi)) << n << " " << got->hi;
        }
      }
    }
  }
}

// The three snapshots are alive together, so if two were handed the same block the later copy
// would overwrite the earlier one and its same_bytes check would fail.
TEST(Snapshot, LiveCopiesNeverShareMemory) {
  const auto a = mixed_values(600'000, 1, [](uint64_t r) { return static_cast<double>(r); });
  const auto b = mixed_values(600'000, 2, [](uint64_t r) { return static_cast<double>(r); });
  for (int round = 0; round < 3; ++round) {  // blocks released by one round serve the next
    const Snapshot first = Snapshot::copy(a, false);
    const Snapshot second = Snapshot::copy(b, true);
    const Snapshot third = Snapshot::copy(a, true);
    EXPECT_TRUE(same_bytes(first.values(), a));
    EXPECT_TRUE(same_bytes(second.values(), b));
    EXPECT_TRUE(same_bytes(third.values(), a));
  }
}

// The counts of the one-value-at-a-time rule, for comparison with the binning loops.
std::vector<double> reference_counts(const std::vector<double>& values, double lo, double hi,
                                     uint64_t n) {
  std::vector<double> counts(n, 0);
  const double w = (hi - lo) / static_cast<double>(n);
  for (const double v : values) {
    // Values below lo, above hi or non-finite are skipped; v == hi gives index n, clamped into the
    // last bin: with lo 0, hi 1 and n 100, v = 1 maps to 100 and lands in bin 99.
    if (v > hi || !std::isfinite(v) || v < lo) continue;
    ++counts[std::min(saturating_index((v - lo) / w), n - 1)];
  }
  return counts;
}

TEST(Histogram, LongInputsCountLikeTheOneValueRule) {
  // Values on the edges of 0.01-wide bins, some in between, some outside the range.
  const auto values = mixed_values(1'000'003, 3, [](uint64_t r) {
    return r % 3 == 0 ? static_cast<double>(r % 1201) / 1000.0 - 0.1
                      : static_cast<double>(r % 123457) / 123456.0;
  });
  // Bin counts run from one to far more bins than distinct values per bin, so both coarse and fine
  // binning are compared.
  for (const uint64_t bins : {1u, 7u, 100u, 4097u, 70000u}) {
    const auto h = histogram(values, bins, std::pair{0.0, 1.0}, false);
    EXPECT_EQ(h.counts, reference_counts(values, 0.0, 1.0, bins)) << bins;
  }
  const auto extent = data_range(values);
  // With no range given, the histogram spans data_range of the input, so the reference is given
  // that same extent.
  const auto h = histogram(values, 100, std::nullopt, false);
  EXPECT_EQ(h.counts, reference_counts(values, extent->lo, extent->hi, 100));
  // A width that overflows to infinity takes the general rule: (v - lo) / w is 0, so every
  // finite value lands in bin 0.
  const auto wide = histogram(values, 10, std::pair{-1e308, 1e308}, false);
  EXPECT_EQ(wide.counts, reference_counts(values, -1e308, 1e308, 10));
  EXPECT_EQ(wide.counts[0], static_cast<double>(std::count_if(
                                values.begin(), values.end(), [](double v) { return std::isfinite(v); })));
}

TEST(Hist2d, LongInputsCountLikeTheOnePointRule) {
  const auto xs = mixed_values(1'000'001, 4, [](uint64_t r) {
    return static_cast<double>(r % 1401) / 1000.0 - 0.2;  // on cell edges and outside the box
  });
  const auto ys = mixed_values(1'000'001, 5, [](uint64_t r) {
    return static_cast<double>(r % 99991) / 99990.0;
  });
  // Each pair is nx by ny; cells are row-major with y choosing the row, index iy × nx + ix, and a
  // coordinate equal to 1 is clamped into the last column or row as in the one-value rule.
  for (const auto& [nx, ny] : {std::pair{1u, 1u}, {100u, 100u}, {7u, 300u}, {400u, 400u}}) {
    const Bounds2d box{0.0, 1.0, 0.0, 1.0};
    std::vector<double> expected(nx * ny, 0);
    for (size_t i = 0; i < xs.size(); ++i) {
      const double x = xs[i], y = ys[i];
      if (!std::isfinite(x) || !std::isfinite(y) || x < 0 || x > 1 || y < 0 || y > 1) continue;
      const uint64_t ix = std::min<uint64_t>(saturating_index(x / 1.0 * nx), nx - 1);
      const uint64_t iy = std::min<uint64_t>(saturating_index(y / 1.0 * ny), ny - 1);
      ++expected[iy * nx + ix];
    }
    EXPECT_EQ(hist2d(xs, ys, nx, ny, box), expected) << nx << "x" << ny;
  }
}
