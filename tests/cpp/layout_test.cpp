/*
 * Tests the layout helpers. The helpers split a length into tracks by count or ratio with gaps,
 * take integer powers of ten, and round products to 12 significant digits. format_fixed is checked
 * to round from the exact binary value of a double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/error.hpp"
#include "core/fixed_decimal.hpp"
#include "layout/ticks.hpp"
#include "layout/tracks.hpp"

using namespace veltrano::layout;

// (100 - 2 gaps of 5) / 3 gives 30 per track. Each start is the previous start plus size plus gap:
// 0, 35, 70.
TEST(Tracks, EqualTracksWithGaps) {
  const TrackSet t = tracks(3, std::nullopt, 100, 5);
  EXPECT_EQ(t.sizes, (std::vector<double>{30, 30, 30}));
  EXPECT_EQ(t.starts, (std::vector<double>{0, 35, 70}));
}

// The sizes must equal ratio * total / sum bit for bit: 10/3 and 20/3 here.
TEST(Tracks, RatiosMultiplyBeforeDividing) {
  const std::vector<double> ratios{1, 2};
  const TrackSet t = tracks(2, ratios, 10, 0);
  EXPECT_EQ(t.sizes[0], 1 * 10.0 / 3);
  EXPECT_EQ(t.sizes[1], 2 * 10.0 / 3);
}

// Two equal subnormal ratios still split 10 evenly into 5s. A ratio of -0.0 leads to the same even
// split of 5 as having no ratios.
TEST(Tracks, SubnormalRatioIsPositiveButZeroIsNot) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const std::vector<double> subnormal{tiny, tiny};
  EXPECT_EQ(tracks(2, subnormal, 10, 0).sizes[0], 5);
  const std::vector<double> negative_zero{-0.0, 1};
  EXPECT_EQ(tracks(2, negative_zero, 10, 0).sizes[0], 5);
}

// Gaps of 2 * 20 exceed the total of 10, so every size clamps to 0 while starts still advance by
// the gap.
TEST(Tracks, GapsLargerThanTheTotalLeaveZeroSizes) {
  const TrackSet t = tracks(3, std::nullopt, 10, 20);
  EXPECT_EQ(t.sizes, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(t.starts, (std::vector<double>{0, 20, 40}));
}

// 10^22 is exactly representable, so the results compare equal. 10^400 overflows to infinity, and
// the most negative int64 exponent gives 0.
TEST(Pow10i, SquareAndMultiply) {
  EXPECT_EQ(pow10i(0), 1);
  EXPECT_EQ(pow10i(3), 1000);
  EXPECT_EQ(pow10i(-2), 1 / 100.0);
  EXPECT_EQ(pow10i(22), 1e22);
  EXPECT_TRUE(std::isinf(pow10i(400)));
  EXPECT_EQ(pow10i(std::numeric_limits<int64_t>::min()), 0);
}

// 3 * 0.2 is slightly above 0.6 in binary; rounding to 12 digits brings it back to exactly 0.6.
TEST(RoundTo12Digits, RemovesProductNoise) {
  EXPECT_EQ(round_to_12_digits(3 * 0.2), 0.6);
  EXPECT_EQ(round_to_12_digits(7 * 0.1), 0.7);
  EXPECT_EQ(round_to_12_digits(-3 * 0.2), -0.6);
  EXPECT_EQ(round_to_12_digits(0.0), 0.0);
  EXPECT_TRUE(std::isnan(round_to_12_digits(NAN)));
  // 1e-300 needs 10^311, which is not finite: the value is kept as it is.
  EXPECT_EQ(round_to_12_digits(1.2345678901234e-300), 1.2345678901234e-300);
}

// Ties round to even on the exact binary value: 2.5 gives "2" and 3.5 gives "4". 0.125 is exact,
// so it is a true tie and gives "0.12". 2.675 is stored just below, giving "2.67".
TEST(FormatFixed, CorrectlyRoundedFromTheBinaryValue) {
  EXPECT_EQ(veltrano::core::format_fixed(2.5, 0), "2");
  EXPECT_EQ(veltrano::core::format_fixed(3.5, 0), "4");
  EXPECT_EQ(veltrano::core::format_fixed(0.125, 2), "0.12");
  EXPECT_EQ(veltrano::core::format_fixed(2.675, 2), "2.67");
  EXPECT_EQ(veltrano::core::format_fixed(-0.5, 2), "-0.50");
  EXPECT_EQ(veltrano::core::format_fixed(1e21, 1), "1000000000000000000000.0");
  EXPECT_EQ(veltrano::core::format_fixed(NAN, 2), "NaN");
  EXPECT_EQ(veltrano::core::format_fixed(-INFINITY, 2), "-inf");
  // The most negative finite double needs a sign, 309 integer digits, a point and 17 decimals.
  EXPECT_EQ(veltrano::core::format_fixed(-std::numeric_limits<double>::max(), 17).size(), 1 + 309 + 1 + 17u);
  EXPECT_EQ(veltrano::core::format_fixed(0.0005, 3), "0.001");  // 0.0005 lies above one half
  // More than 17 decimals is rejected with InternalError.
  EXPECT_THROW(veltrano::core::format_fixed(1, 18), veltrano::InternalError);
}
