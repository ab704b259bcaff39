#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <tuple>

#include "color/colormapped_image.hpp"
#include "color/cvd.hpp"
#include "color/interp.hpp"
#include "color/mapper.hpp"
#include "color/registry.hpp"
#include "core/error.hpp"
#include "core/images.hpp"
#include "ramp_lut.hpp"

using namespace veltrano;
using namespace veltrano::color;

namespace {

std::vector<uint8_t> pixels(const core::ImageData& image) { return *image.rgba; }

}  // namespace

TEST(ColormapData, RecordsAreSortedAndInsideTheBlobs) {
  const auto& maps = data::kColormaps;
  EXPECT_TRUE(std::is_sorted(maps.begin(), maps.end(),
                             [](const auto& a, const auto& b) { return a.name < b.name; }));
  EXPECT_EQ(std::adjacent_find(maps.begin(), maps.end(),
                               [](const auto& a, const auto& b) { return a.name == b.name; }),
            maps.end());
  EXPECT_EQ(data::table_blob().size(), data::kTableCount * data::kTableBytes);
  std::vector<size_t> offsets;
  for (const auto& m : maps) {
    EXPECT_EQ(m.table_offset % data::kTableBytes, 0u) << m.name;
    EXPECT_LT(m.table_offset, data::table_blob().size()) << m.name;
    offsets.push_back(m.table_offset);
  }
  std::sort(offsets.begin(), offsets.end());
  EXPECT_EQ(std::unique(offsets.begin(), offsets.end()) - offsets.begin(), 122);

  const auto& palettes = data::kPalettes;
  EXPECT_TRUE(std::is_sorted(palettes.begin(), palettes.end(),
                             [](const auto& a, const auto& b) { return a.name < b.name; }));
  size_t end = 0;
  for (const auto& p : palettes) {
    EXPECT_EQ(p.offset, end) << p.name;
    end += 3 * p.count;
  }
  EXPECT_EQ(end, data::palette_blob().size());
}

TEST(TableFromStops, SortsUnderTheTotalOrderKeepingTiesInInputOrder) {
  const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
  // Equal positions keep input order: the jump at 0.5 goes from green to blue.
  const std::vector<ColorStop> stops = {{1.0, red}, {0.5, green}, {0.5, blue}, {0.0, red}};
  const auto table = table_from_stops(stops, InterpolationSpace::Srgb);
  EXPECT_EQ(table[127], (Rgb{1, 254, 0}));  // still between red and green
  EXPECT_EQ(table[128], (Rgb{1, 0, 254}));    // already between blue and red
  // -0 sorts before +0, so a stop at +0 given first still follows one at -0.
  const auto zeros = table_from_stops(std::vector<ColorStop>{{0.0, red}, {-0.0, blue}},
                                      InterpolationSpace::Srgb);
  EXPECT_EQ(zeros[0], blue);
  EXPECT_EQ(zeros[255], red);
}

TEST(TableFromStops, NanPositionsNeverReadOutsideTheStops) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Rgb black{0, 0, 0}, white{255, 255, 255}, red{255, 0, 0};
  // A positive NaN sorts last; the search between the finite stops still interpolates.
  const auto table = table_from_stops(
      std::vector<ColorStop>{{nan, red}, {0.0, black}, {1.0, white}}, InterpolationSpace::Srgb);
  EXPECT_EQ(table[0], black);
  EXPECT_EQ(table[100], (Rgb{100, 100, 100}));
  EXPECT_EQ(table[255], white);
  EXPECT_THROW(table_from_stops({}, InterpolationSpace::Oklab), InternalError);
}

TEST(Cvd, UnknownKindQuotesTheNameLikeADebugString) {
  try {
    parse_cvd_kind("a\"b\\c\n");
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "unknown CVD kind \"a\\\"b\\\\c\\n\"");
  }
}

TEST(ColorMapper, ShortLutFailsInsteadOfReadingPastIt) {
  const std::vector<uint8_t> lut(8, 9);  // entries 0 and 1 only
  const ColorMapper mapper(lut, "linear", 0.0, 1.0);
  EXPECT_EQ(mapper.map(0.0), (core::Color{9, 9, 9, 9}));
  EXPECT_EQ(mapper.map(NAN), core::Color{});
  EXPECT_THROW(mapper.map(0.5), InternalError);
  EXPECT_THROW(map_entries(std::vector<double>{0.0, 1.0}, lut, 0, 1, "linear"), InternalError);
}

TEST(ColorMapper, EntryRoundsHalfAwayFromZeroInSinglePrecision) {
  const auto lut = ramp_lut();
  const ColorMapper mapper(lut, "linear", 0, 1);
  // Around every half step, a few floats either side, against the library's roundf.
  for (int k = 0; k < 256; ++k) {
    float scaled = static_cast<float>(k) + 0.5f;
    for (int step = 0; step < 8; ++step) scaled = std::nextafter(scaled, 0.0f);
    for (int step = 0; step < 16; ++step, scaled = std::nextafter(scaled, 1e9f)) {
      const double t = std::min(static_cast<double>(scaled) / 255.0, 1.0);
      const float reference = std::min(std::round(static_cast<float>(t) * 255.0f), 255.0f);
      EXPECT_EQ(mapper.entry_at(t), static_cast<size_t>(reference)) << t;
    }
  }
}

TEST(ColorMapper, NormsAndDegenerateRanges) {
  const auto lut = ramp_lut();
  EXPECT_EQ(ColorMapper(lut, "linear", 0, 1).entry(0.5), 128);  // 127.5 rounds up
  EXPECT_EQ(ColorMapper(lut, "log", 1, 100).entry(10), 128);
  EXPECT_EQ(ColorMapper(lut, "log", 1, 100).entry(0), ColorMapper::kTransparent);
  EXPECT_EQ(ColorMapper(lut, "logit", 0.1, 0.9).entry(0.5), 128);
  EXPECT_EQ(ColorMapper(lut, "symlog", -10, 10).entry(0), 128);
  // vmin = vmax: span 1, so values above map proportionally and clamp at the top.
  EXPECT_EQ(ColorMapper(lut, "linear", 3, 3).entry(3.5), 128);
  EXPECT_EQ(ColorMapper(lut, "linear", 3, 3).entry(40), 255);
  // An undefined lower bound (log of 0) maps every finite value to entry 0.
  EXPECT_EQ(ColorMapper(lut, "log", 0, 10).entry(5), 0);
}

// The position where entry k + 1 begins: between the largest float that rounds to entry k and
// the next float up, the doubles in between converting to either.
double entry_boundary(int k) {
  auto index = [](float f) { return std::round(f * 255.0f); };
  float f = static_cast<float>((k + 0.5) / 255.0);
  while (index(f) > static_cast<float>(k)) f = std::nextafter(f, 0.0f);
  while (index(std::nextafter(f, 2.0f)) <= static_cast<float>(k)) f = std::nextafter(f, 2.0f);
  return (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 2.0f))) / 2;
}

// Values whose transform lies within a few units in the last place of every boundary between
// two entries, plus random values over the whole double range and the special values.
std::vector<double> values_at_entry_edges(const char* norm, double vmin, double vmax) {
  const bool log = std::string_view(norm) == "log";
  const double lo = log ? std::log10(vmin) : vmin;
  const double span = (log ? std::log10(vmax) : vmax) - lo;
  std::vector<double> values;
  for (int k = 0; k < 255; ++k) {
    const double u = lo + span * entry_boundary(k);
    double v = log ? std::pow(10.0, u) : u;
    for (int step = 0; step < 40; ++step) v = std::nextafter(v, -HUGE_VAL);
    for (int step = 0; step < 80; ++step, v = std::nextafter(v, HUGE_VAL)) values.push_back(v);
  }
  uint64_t state = 0x9e3779b97f4a7c15u;
  for (int i = 0; i < 2'000'000; ++i) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    double v;
    std::memcpy(&v, &state, sizeof v);  // any bit pattern: subnormals, NaNs, infinities
    values.push_back(v);
    values.push_back(vmin + (vmax - vmin) * static_cast<double>(state >> 11) * 0x1p-53);
  }
  for (const double v : std::initializer_list<double>{0.0, -0.0, 1e-310, -1e-310, HUGE_VAL, -HUGE_VAL,
                                                    NAN, 5e-324, 1.7e308}) {
    values.push_back(v);
  }
  return values;
}

// The vector forms of the linear and log norms pick exactly the entry the one-value form picks.
TEST(ColorMapper, ManyValuesMapAsOneAtATime) {
  const auto lut = ramp_lut();
  const std::tuple<const char*, double, double> norms[] = {
      {"linear", 0.1, 10.0}, {"linear", -3.0, 1e-3}, {"linear", 2.0, 2.0},
      {"log", 0.1, 10.0},    {"log", 1e-300, 1e300}, {"log", 1.0, 1.0 + 1e-9},
      {"log", 3e-7, 5e-7},   {"log", 10.0, 0.1},     {"log", 0.0, 10.0}};
  for (const auto& [norm, vmin, vmax] : norms) {
    const auto values = values_at_entry_edges(norm, vmin, vmax);
    const ColorMapper mapper(lut, norm, vmin, vmax);
    const auto entries = map_entries(values, lut, vmin, vmax, norm);
    ASSERT_EQ(entries.size(), values.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < values.size(); ++i) {
      if (entries[i] != mapper.entry(values[i]) && ++mismatches < 5) {
        ADD_FAILURE() << norm << " " << vmin << ".." << vmax << ": value " << values[i]
                      << " gives " << entries[i] << ", alone " << mapper.entry(values[i]);
      }
    }
    EXPECT_EQ(mismatches, 0u) << norm;
  }
}

TEST(ColorMapper, ShortLutNamesTheFirstEntryPastItsEnd) {
  const std::vector<uint8_t> lut(4 * 100, 1);  // entries 0 ... 99
  for (const bool log : {false, true}) {
    // Positions 0.05, 0.92 and 0.6 select entries 13, 235 and 153.
    auto value = [&](double position) { return log ? std::pow(10.0, position) : position; };
    std::vector<double> values(300'001, value(0.05));
    values[250'001] = value(0.92);
    values[260'000] = value(0.6);
    try {
      map_entries(values, lut, log ? 1.0 : 0.0, log ? 10.0 : 1.0, log ? "log" : "linear");
      ADD_FAILURE() << log;
    } catch (const InternalError& e) {
      EXPECT_STREQ(e.what(), "lookup table of 400 bytes has no entry 235");
    }
  }
}

TEST(Images, NodeRectIsNormalisedWithNanFallingBackToTheOrigin) {
  const auto node = core::image_node({}, 20, 30, -10, -5);
  EXPECT_EQ(node.x0, 10);
  EXPECT_EQ(node.y0, 25);
  EXPECT_EQ(node.x1, 20);
  EXPECT_EQ(node.y1, 30);
  const auto nan_extent = core::image_node({}, 4, 5, NAN, 2);
  EXPECT_EQ(nan_extent.x0, 4);
  EXPECT_EQ(nan_extent.x1, 4);
}

TEST(Images, FlipsReorderPixelsAndShortBuffersStayAsGiven) {
  // 2 × 2 pixels A B / C D, one byte value per pixel repeated four times.
  std::vector<uint8_t> abcd;
  for (uint8_t v : {1, 2, 3, 4}) abcd.insert(abcd.end(), 4, v);
  auto both = pixels(core::rgba_image(abcd, 2, 2, true, true));
  EXPECT_EQ(both, (std::vector<uint8_t>{4, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}));
  auto flip_y = pixels(core::rgba_image(abcd, 2, 2, false, true));
  EXPECT_EQ(flip_y, (std::vector<uint8_t>{3, 3, 3, 3, 4, 4, 4, 4, 1, 1, 1, 1, 2, 2, 2, 2}));

  auto longer = abcd;
  longer.push_back(99);
  EXPECT_EQ(pixels(core::rgba_image(longer, 2, 2, true, false)).size(), 16u);
  EXPECT_EQ(pixels(core::rgba_image(longer, 2, 2, false, false)), longer);
  const std::vector<uint8_t> short_buffer(5, 1);
  EXPECT_EQ(pixels(core::rgba_image(short_buffer, 2, 2, true, true)), short_buffer);
  // Sizes whose byte count exceeds any buffer are stored, never allocated.
  EXPECT_EQ(core::rgba_image(short_buffer, 0xFFFFFFFF, 0xFFFFFFFF, true, true).rgba->size(), 5u);
}

TEST(ColormappedImage, PixelOrderFieldAndLut) {
  const auto lut = ramp_lut();
  // Data rows: [0, 1] then [NaN, 0.5]; origin at the bottom and columns mirrored.
  const std::vector<double> values = {0.0, 1.0, NAN, 0.5};
  const auto image = colormapped_image(values, {2, 2, false, true}, lut, "linear", 0, 1);
  ASSERT_TRUE(image.field);
  const auto& field = *image.field->values;
  // Top row is data row 1 mirrored: [0.5, NaN]; bottom row data row 0 mirrored: [1, 0].
  EXPECT_FLOAT_EQ(field[0], 0.5f);
  EXPECT_TRUE(std::isnan(field[1]));
  EXPECT_FLOAT_EQ(field[2], 1.0f);
  EXPECT_FLOAT_EQ(field[3], 0.0f);
  EXPECT_EQ(pixels(image), (std::vector<uint8_t>{128, 127, 7, 200, 0, 0, 0, 0,  //
                                                 255, 0, 7, 200, 0, 255, 7, 200}));
  EXPECT_EQ(*image.field->lut, lut);
}

TEST(ColormappedImage, ResamplingAveragesDataNotColors) {
  const auto lut = ramp_lut();
  const auto image =
      colormapped_image(std::vector<double>{0.0, 1.0}, {2, 1, true, false}, lut, "linear", 0, 1);
  const auto half = image.resampled_to(1, 1);
  ASSERT_TRUE(half);
  // The average value 0.5 takes entry 128's color, not the blend of entries 0 and 255.
  EXPECT_EQ(pixels(*half), (std::vector<uint8_t>{128, 127, 7, 200}));
}

TEST(ColormappedImage, ShortInputsFailBeforeAnythingIsBuilt) {
  const auto lut = ramp_lut();
  EXPECT_THROW(colormapped_image(std::vector<double>(3, 0.0), {2, 2}, lut, "linear", 0, 1),
               InternalError);
  EXPECT_THROW(colormapped_image(std::vector<double>{0.0, 1.0}, {2, 1},
                                 std::span(lut).first(8), "linear", 0, 1),
               InternalError);
  const auto empty = colormapped_image({}, {0, 0}, lut, "linear", 0, 1);
  EXPECT_TRUE(empty.rgba->empty());
}
