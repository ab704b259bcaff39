/*
 * Checks the svg number, color, opacity and base64 appenders against exact expected strings. It
 * also compares append_fixed with std::to_chars at three decimals over about 600 000 random and
 * near-tie values. formatted gives each appender an empty string, so every expectation sees
 * exactly what one call appends.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <vector>
#include <string>

#include "core/fixed_decimal.hpp"
#include "svg/format.hpp"

using namespace veltrano;
using core::Color;

namespace {

template <class T>
std::string formatted(void (*append)(std::string&, T), T value) {
  std::string out;
  append(out, value);
  return out;
}

std::string fixed(double v) { return formatted<double>(svg::append_fixed, v); }
std::string short_form(double v) { return formatted<double>(svg::append_short, v); }

std::string base64(std::string_view s) {
  std::string out;
  svg::append_base64(out, {reinterpret_cast<const uint8_t*>(s.data()), s.size()});
  return out;
}

}  // namespace

TEST(SvgFormat, FixedAndShortNumbers) {
  // append_fixed always writes three decimals and no exponent, even for 1e20, and writes NaN and
  // negative infinity as "NaN" and "-inf". append_short spells out 1e21 and 1e-7 without an
  // exponent and drops trailing zeros (640, 10.5).
  EXPECT_EQ(fixed(1.5), "1.500");
  EXPECT_EQ(fixed(-0.25), "-0.250");
  EXPECT_EQ(fixed(1e20), "100000000000000000000.000");
  EXPECT_EQ(fixed(0.0005), "0.001");  // 0.0005 is slightly above the half in binary
  EXPECT_EQ(fixed(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(fixed(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(short_form(640), "640");
  EXPECT_EQ(short_form(10.5), "10.5");
  EXPECT_EQ(short_form(0.1), "0.1");
  EXPECT_EQ(short_form(1e21), "1000000000000000000000");
  EXPECT_EQ(short_form(1e-7), "0.0000001");
  EXPECT_EQ(formatted<float>(svg::append_short, 0.1f), "0.1");  // shortest for a 32-bit float
  EXPECT_EQ(formatted<float>(svg::append_short, 12.25f), "12.25");
}

TEST(SvgFormat, FixedAgreesWithExactRoundingEverywhere) {
  // The integer fast path must round exactly like the general conversion, also next to ties.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  // Hand-picked edges: both signed zeros, values whose third decimal sits near a half, and values
  // of 1e9 and above. 4503599627370.4995 times 1000 lies just below 2^52, where doubles stop
  // holding fractions.
  std::vector<double> values = {0.0, -0.0, 0.0005, -0.0005, 1.0005, 2.5e-4, 999999999.9995,
                                1e12 / 1000, 1e9 + 0.0005, 4503599627370.4995};
  for (int i = 0; i < 200000; ++i) {
    // Magnitudes spread log-uniformly from 1e-4 to 1e10. Each random value also adds a value at or
    // next to the midpoint between two thousandths, plus the double just below it toward zero,
    // where rounding is most fragile.
    const double magnitude = std::pow(10.0, 14.0 * std::fabs(unit(random)) - 4);
    values.push_back(unit(random) * magnitude);
    const double tie = (std::floor(values.back() * 1000) + 0.5) / 1000;
    values.push_back(tie);
    values.push_back(std::nextafter(tie, 0.0));
  }
  for (const double v : values) {
    char buffer[core::max_fixed_chars];
    // to_chars writes no terminator, so the string ends at the returned pointer. ASSERT stops at
    // the first mismatch instead of reporting thousands.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3).ptr;
    ASSERT_EQ(fixed(v), std::string(buffer, end)) << v;
  }
}

TEST(SvgFormat, ColorsAndOpacities) {
  // The hex color drops alpha. Opacity is alpha/255 in fixed form: 128/255 = 0.50196 gives
  // "0.502".
  EXPECT_EQ(formatted<Color>(svg::append_hex_color, Color{255, 10, 0, 7}), "#ff0a00");
  EXPECT_EQ(formatted<uint8_t>(svg::append_opacity, 128), "0.502");
  EXPECT_EQ(formatted<uint8_t>(svg::append_opacity, 0), "0.000");
}

TEST(SvgFormat, Base64MatchesTheStandardVectors) {
  // The vectors cover two padding characters, one and none. The high bytes check that input is
  // read as unsigned and reaches the last alphabet entries.
  EXPECT_EQ(base64(""), "");
  EXPECT_EQ(base64("f"), "Zg==");
  EXPECT_EQ(base64("fo"), "Zm8=");
  EXPECT_EQ(base64("foo"), "Zm9v");
  EXPECT_EQ(base64("foobar"), "Zm9vYmFy");
  EXPECT_EQ(base64("\xff\xfe\xfd"), "//79");
}
