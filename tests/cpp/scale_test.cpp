/*
 * Checks how ScaleFn::parse turns a scale name into a kind and, for symlog, a threshold. It also
 * checks what forward returns for each kind, including the inputs that give NaN. The parse
 * expectations run as one parameterized test. The forward tests get their scales through parse, so
 * a parse failure also shows up there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "core/scale.hpp"

using veltrano::core::ScaleFn;
using Kind = ScaleFn::Kind;

namespace {

// One parse expectation. threshold is compared only when kind is SymLog, so the other cases carry
// 0, which is never read.
struct ParseCase {
  std::string name;
  Kind kind;
  double threshold;
};

// gtest finds this through ADL, so a failing parameter prints as its quoted name instead of the
// struct's raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class ScaleParse : public testing::TestWithParam<ParseCase> {};

}  // namespace

TEST_P(ScaleParse, NameGivesKindAndThreshold) {
  const ParseCase& c = GetParam();
  const ScaleFn scale = ScaleFn::parse(c.name);
  EXPECT_EQ(scale.kind, c.kind) << c.name;
  // The threshold matters only for SymLog. Exact equality is used because every expected value
  // (1.0, 0.5, 20.0) is exactly representable.
  if (c.kind == Kind::SymLog) {
    EXPECT_EQ(scale.threshold, c.threshold) << c.name;
  }
}

// Names are case sensitive and must match whole: "Log", "SymLog", "log:2", "symlogs:2" and the
// empty name all give Linear. A symlog suffix that is not, in full, a positive finite double
// leaves the default threshold 1.0. That covers negative, zero, text, inf, nan, trailing junk,
// empty and out of range (1e400). "+2e1" shows that a sign and an exponent are accepted, giving
// 20.
INSTANTIATE_TEST_SUITE_P(
    Names, ScaleParse,
    testing::Values(ParseCase{"linear", Kind::Linear, 0}, ParseCase{"", Kind::Linear, 0},
                    ParseCase{"log", Kind::Log, 0}, ParseCase{"Log", Kind::Linear, 0},
                    ParseCase{"logit", Kind::Logit, 0}, ParseCase{"log:2", Kind::Linear, 0},
                    ParseCase{"symlog", Kind::SymLog, 1.0},
                    ParseCase{"SymLog", Kind::Linear, 0},
                    ParseCase{"symlog:0.5", Kind::SymLog, 0.5},
                    ParseCase{"symlog:+2e1", Kind::SymLog, 20.0},
                    ParseCase{"symlog:-1", Kind::SymLog, 1.0},
                    ParseCase{"symlog:0", Kind::SymLog, 1.0},
                    ParseCase{"symlog:abc", Kind::SymLog, 1.0},
                    ParseCase{"symlog:inf", Kind::SymLog, 1.0},
                    ParseCase{"symlog:nan", Kind::SymLog, 1.0},
                    ParseCase{"symlog:2.5x", Kind::SymLog, 1.0},
                    ParseCase{"symlog:", Kind::SymLog, 1.0},
                    ParseCase{"symlog:1e400", Kind::SymLog, 1.0},
                    ParseCase{"symlogs:2", Kind::Linear, 0}));

TEST(ScaleForward, LogDropsNonPositive) {
  const ScaleFn log = ScaleFn::parse("log");
  // Base-10 logarithm: 100 maps to 2. Zero, negatives and NaN all give NaN.
  EXPECT_DOUBLE_EQ(log.forward(100), 2.0);
  EXPECT_TRUE(std::isnan(log.forward(0)));
  EXPECT_TRUE(std::isnan(log.forward(-1)));
  EXPECT_TRUE(std::isnan(log.forward(NAN)));
}

TEST(ScaleForward, SymLogLinearInsideLogOutside) {
  const ScaleFn symlog = ScaleFn::parse("symlog");
  // With threshold 1, inputs inside the threshold are scaled by k, so 0.5 gives 0.5k. Outside it
  // the result is log10 of the magnitude plus k, so 100 gives 2 + k, mirrored for negatives. Both
  // branches give k at 1, so the curve is continuous there.
  const double k = ScaleFn::kSymLogLinear;
  EXPECT_DOUBLE_EQ(symlog.forward(0.5), 0.5 * k);
  EXPECT_DOUBLE_EQ(symlog.forward(100), 2 + k);
  EXPECT_DOUBLE_EQ(symlog.forward(-100), -(2 + k));
  EXPECT_DOUBLE_EQ(symlog.forward(0), 0.0);
  EXPECT_TRUE(std::isnan(symlog.forward(NAN)));
  EXPECT_EQ(symlog.forward(INFINITY), INFINITY);

  const ScaleFn half = ScaleFn::parse("symlog:0.5");
  // 5 is one decade above the threshold 0.5 and maps to 0.5·(1 + k), so the threshold scales the
  // output as well.
  EXPECT_DOUBLE_EQ(half.forward(5), 0.5 * (1 + k));
}

TEST(ScaleForward, LogitOpenUnitInterval) {
  const ScaleFn logit = ScaleFn::parse("logit");
  // 0.5 maps to 0 and 0.9 to log10(9). Only the open interval (0, 1) maps: its ends, values
  // outside it and NaN give NaN.
  EXPECT_DOUBLE_EQ(logit.forward(0.5), 0.0);
  EXPECT_DOUBLE_EQ(logit.forward(0.9), std::log10(0.9 / 0.1));
  for (double v : {0.0, 1.0, -0.5, 2.0, double(NAN)}) {
    EXPECT_TRUE(std::isnan(logit.forward(v))) << v;
  }
}
