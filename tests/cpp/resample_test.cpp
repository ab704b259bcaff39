/*
 * Tests the box filter, which gives each destination index a list of source indices and weights,
 * and ImageData::resampled_to, which averages RGBA pixels or, when a field of values and a lookup
 * table is attached, averages the values before turning them into colors. rgba_image, pixel and
 * taps_of build images from raw bytes, read one pixel back and flatten one destination's taps for
 * exact comparison. The tests cover transparency, masked values, clamping, fields that do not
 * match the image, degenerate sizes that give no result, and with_field sharing the pixel buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/resample.hpp"
#include "ramp_lut.hpp"

using namespace veltrano::core;

namespace {

using Bytes = std::vector<uint8_t>;

// Width and height are not checked against the byte count, which lets tests build images whose
// buffer is too short.
ImageData rgba_image(Bytes bytes, uint32_t w, uint32_t h) {
  ImageData image;
  image.rgba = std::make_shared<const Bytes>(std::move(bytes));
  image.width = w;
  image.height = h;
  return image;
}

// Reads four bytes at 4 * (y * width + x) with no bounds check.
Bytes pixel(const ImageData& image, size_t x, size_t y) {
  const auto& b = *image.rgba;
  const size_t i = 4 * (y * image.width + x);
  return Bytes(b.begin() + i, b.begin() + i + 4);
}

std::vector<std::pair<uint32_t, float>> taps_of(const AxisTaps& taps, size_t d) {
  std::vector<std::pair<uint32_t, float>> out;
  for (const auto& t : taps.of(d)) out.emplace_back(t.source, t.weight);
  return out;
}

}  // namespace

TEST(BoxFilter, HalvingAveragesPairs) {
  const AxisTaps taps = AxisTaps::box_filter(4, 2);
  ASSERT_EQ(taps.size(), 2u);
  // 4 → 2: each destination covers two whole source cells, so each gets weight 0.5.
  EXPECT_EQ(taps_of(taps, 0), (std::vector<std::pair<uint32_t, float>>{{0, 0.5f}, {1, 0.5f}}));
  EXPECT_EQ(taps_of(taps, 1), (std::vector<std::pair<uint32_t, float>>{{2, 0.5f}, {3, 0.5f}}));
}

TEST(BoxFilter, DoublingRepeatsSources) {
  const AxisTaps taps = AxisTaps::box_filter(2, 4);
  ASSERT_EQ(taps.size(), 4u);
  // 2 → 4: destinations 1 and 2 each lie inside a single source cell, so each takes that cell at
  // weight 1.
  EXPECT_EQ(taps_of(taps, 1), (std::vector<std::pair<uint32_t, float>>{{0, 1.0f}}));
  EXPECT_EQ(taps_of(taps, 2), (std::vector<std::pair<uint32_t, float>>{{1, 1.0f}}));
}

TEST(BoxFilter, UnevenRatioWeightsSumToOneAndStayInRange) {
  // Across these ratios, including 1 source to 5 destinations and 5 to 1, every destination's
  // weights must be positive and sum to 1, and every index must be in range.
  for (auto [s, d] : {std::pair{3u, 2u}, {7u, 3u}, {1u, 5u}, {1000u, 7u}, {5u, 1u}}) {
    const AxisTaps taps = AxisTaps::box_filter(s, d);
    ASSERT_EQ(taps.size(), d);
    for (size_t i = 0; i < d; ++i) {
      float total = 0;
      for (const auto& t : taps.of(i)) {
        EXPECT_LT(t.source, s);
        EXPECT_GT(t.weight, 0.0f);
        total += t.weight;
      }
      EXPECT_NEAR(total, 1.0f, 1e-5f) << s << " -> " << d << " at " << i;
    }
  }
  const AxisTaps third = AxisTaps::box_filter(3, 2);
  // Each destination spans 1.5 source cells: destination 0 takes all of cell 0 and half of cell 1,
  // so after dividing by 1.5 the weights are 2/3 and 1/3.
  EXPECT_EQ(taps_of(third, 0), (std::vector<std::pair<uint32_t, float>>{
                                   {0, 1.0f / 1.5f}, {1, 0.5f / 1.5f}}));
}

TEST(BoxFilter, EmptySourceGivesNoTaps) {
  // With no source cells each destination still gets a tap list, and every list is empty.
  const AxisTaps taps = AxisTaps::box_filter(0, 3);
  ASSERT_EQ(taps.size(), 3u);
  for (size_t d = 0; d < 3; ++d) EXPECT_TRUE(taps.of(d).empty());
}

TEST(ResampleRgba, TransparentNeighbourDoesNotDarken) {
  const ImageData image = rgba_image({255, 0, 0, 255, 0, 0, 0, 0}, 2, 1);
  const ImageData out = image.resampled_to(1, 1).value();
  EXPECT_EQ(out.width, 1u);
  EXPECT_EQ(out.height, 1u);
  // Alpha averages 255 and 0 to 127.5, which rounds to 128; the color is weighted by alpha, so the
  // transparent black adds nothing and red stays 255.
  EXPECT_EQ(*out.rgba, (Bytes{255, 0, 0, 128}));
  EXPECT_FALSE(out.field);
}

TEST(ResampleRgba, MatchesDirectAreaAverageInBothPassOrders) {
  // A wide and a tall reduction take different pass orders; both must equal the 2-D average.
  for (auto [w, h, tw, th] : {std::array{6u, 4u, 3u, 1u}, std::array{4u, 6u, 1u, 3u},
                              std::array{5u, 5u, 2u, 3u}}) {
    Bytes bytes(size_t{w} * h * 4);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 37 + 11) % 256);
    const ImageData out = rgba_image(bytes, w, h).resampled_to(tw, th).value();
    ASSERT_EQ(out.rgba->size(), size_t{tw} * th * 4);
    const double fx = double(w) / tw, fy = double(h) / th;
    for (uint32_t y = 0; y < th; ++y) {
      for (uint32_t x = 0; x < tw; ++x) {
        double sum[4] = {0, 0, 0, 0}, area = 0;
        for (uint32_t sy = 0; sy < h; ++sy) {
          for (uint32_t sx = 0; sx < w; ++sx) {
            // Overlap of source cell sx with destination box [x * fx, (x + 1) * fx), clamped at 0;
            // for instance with fx = 2 and x = 1, cell 2 overlaps fully and cell 0 not at all.
            const double ox = std::max(0.0, std::min(sx + 1.0, (x + 1) * fx) - std::max(double(sx), x * fx));
            const double oy = std::max(0.0, std::min(sy + 1.0, (y + 1) * fy) - std::max(double(sy), y * fy));
            const double wt = ox * oy;
            const uint8_t* p = &bytes[4 * (sy * w + sx)];
            // Colors are summed weighted by alpha; dividing by the alpha sum below undoes that
            // weighting, and both results must be within 1 of the output.
            for (int c = 0; c < 3; ++c) sum[c] += wt * p[c] * p[3] / 255.0;
            sum[3] += wt * p[3];
            area += wt;
          }
        }
        const Bytes got = pixel(out, x, y);
        const double alpha = sum[3] / area;
        EXPECT_NEAR(got[3], alpha, 1.0);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], sum[c] * 255.0 / sum[3], 1.0);
      }
    }
  }
}

TEST(ResampleField, MaskedEdgeFadesInsteadOfTakingColor) {
  const ImageData image =
      rgba_image(Bytes(8, 0), 2, 1).with_field({0.0f, NAN}, ramp_lut());
  const ImageData out = image.resampled_to(1, 1).value();
  EXPECT_EQ(*out.rgba, (Bytes{0, 255, 7, 100}));  // entry 0 at half its alpha of 200
  ASSERT_TRUE(out.field);
  // The output keeps a field holding only the averaged value, and the full 1024-entry table.
  EXPECT_EQ(*out.field->values, std::vector<float>{0.0f});
  EXPECT_EQ(out.field->lut->size(), 1024u);
}

TEST(ResampleField, AveragesDataNotColors) {
  // 0 and 1 average to 0.5, entry round(127.5) = 128; a fully masked pixel stays transparent.
  const ImageData image = rgba_image(Bytes(32, 0), 4, 2).with_field(
      {0.0f, 1.0f, NAN, NAN, 0.0f, 1.0f, NAN, INFINITY}, ramp_lut());
  const ImageData out = image.resampled_to(2, 1).value();
  EXPECT_EQ(pixel(out, 0, 0), (Bytes{128, 127, 7, 200}));
  EXPECT_EQ(pixel(out, 1, 0), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ((*out.field->values)[0], 0.5f);
  EXPECT_TRUE(std::isnan((*out.field->values)[1]));
  // The result keeps its field so it can be resampled again.
  EXPECT_EQ(*out.resampled_to(1, 1)->rgba, (Bytes{128, 127, 7, 100}));
}

TEST(ResampleField, ValuesOutsideUnitRangeClamp) {
  const ImageData image =
      rgba_image(Bytes(8, 0), 2, 1).with_field({3e38f, 3e38f}, ramp_lut());
  // Both values far above 1 must give the same color as the last table entry.
  EXPECT_EQ(*image.resampled_to(1, 1)->rgba, (Bytes{255, 0, 7, 200}));
}

TEST(ResampleField, MismatchedFieldFallsBackToRgba) {
  const ImageData image =
      rgba_image({255, 0, 0, 255, 0, 0, 0, 0}, 2, 1).with_field({0.5f}, ramp_lut());
  EXPECT_EQ(*image.resampled_to(1, 1)->rgba, (Bytes{255, 0, 0, 128}));
}

TEST(ResampleDegenerate, GivesNothingWithoutAGridToAverage) {
  const ImageData image = rgba_image({1, 2, 3, 4, 5, 6, 7, 8}, 2, 1);
  // Any zero target side gives an empty result.
  for (auto [tw, th] : {std::pair{0u, 10u}, {3u, 0u}, {0u, 0u}}) {
    EXPECT_FALSE(image.resampled_to(tw, th)) << tw << "x" << th;
  }
  // Zero source size and a buffer shorter than stated are not read as pixels, even where the
  // bytes would fill the requested grid.
  EXPECT_FALSE(rgba_image({1, 2, 3, 4}, 0, 1).resampled_to(1, 1));
  // Four bytes for a 4 x 4 image that needs 64 give no result, even though four bytes are enough
  // to fill a 1 x 1 target.
  EXPECT_FALSE(rgba_image({9, 9, 9, 9}, 4, 4).resampled_to(1, 1));
  EXPECT_FALSE(rgba_image({9, 9, 9, 9}, 4, 4).resampled_to(2, 2));
}

TEST(WithField, ReplacesPairAndSharesPixels) {
  const ImageData image = rgba_image(Bytes(8, 0), 2, 1);
  const ImageData first = image.with_field({0.1f, 0.2f}, ramp_lut());
  const ImageData second = first.with_field({0.3f, 0.4f}, Bytes(1024, 1));
  // with_field replaces values and table together but keeps the pixel buffer itself, not a copy.
  EXPECT_EQ(second.rgba.get(), image.rgba.get());
  EXPECT_EQ(*second.field->values, (std::vector<float>{0.3f, 0.4f}));
  EXPECT_EQ((*second.field->lut)[0], 1);
  EXPECT_EQ((*first.field->values)[0], 0.1f);  // the earlier copy is untouched
}
