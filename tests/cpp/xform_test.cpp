/*
 * Checks the builders that turn data arrays into scene content: line_path and its optional
 * simplifier, band_path, marker shapes and circle tessellation, and the add_*_xform calls that
 * append nodes to a Scene. The subpaths helper flattens a path into one point list per subpath, so
 * expectations can be plain point lists. The simplified helper runs a single polyline through
 * line_path's simplifier with the identity data transform. Other tests check how non-finite or
 * out-of-domain values are dropped or break lines, and which points the simplifier must keep. They
 * also check how marker and band styles choose between fill and stroke.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <vector>

#include "core/builders.hpp"
#include "core/line_xform.hpp"
#include "core/markers.hpp"

using namespace veltrano::core;

namespace veltrano::core {
// Lets googletest print Point values in failure messages; it must sit in Point's namespace so
// argument-dependent lookup finds it.
void PrintTo(const Point& p, std::ostream* os) { *os << '(' << p.x << ", " << p.y << ')'; }
}  // namespace veltrano::core

namespace {

using Doubles = std::vector<double>;
using Points = std::vector<Point>;

// A default DataTransform, which the tests expect to pass data coordinates through unchanged.
const DataTransform kIdentity{};

// The points of each subpath, in order.
std::vector<Points> subpaths(const Path& path) {
  std::vector<Points> out;
  for (const PathSeg& seg : path) {
    if (seg.kind == SegKind::MoveTo) out.emplace_back();
    if (seg.kind == SegKind::MoveTo || seg.kind == SegKind::LineTo) out.back().push_back(seg.pts[0]);
  }
  return out;
}

// Splits the points into x and y arrays, simplifies them at tau, and returns the first run, or an
// empty list if nothing survived.
Points simplified(const Points& pts, double tau) {
  Doubles xs, ys;
  for (const Point& p : pts) {
    xs.push_back(p.x);
    ys.push_back(p.y);
  }
  const auto runs = subpaths(line_path(xs, ys, kIdentity, {true, tau}));
  return runs.empty() ? Points{} : runs.front();
}

double distance_to_segment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  // Projects p onto the line through a and b, clamping to the segment's ends; a zero-length
  // segment measures from a.
  const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

}  // namespace

TEST(LineXform, LogScaleDropsNonPositiveAndMaps) {
  // The expected points show x = 10 mapping to log10(10) * 10 + 5 = 15 and y = 3 mapping to -3 +
  // 100 = 97; x = -1 has no logarithm and its point vanishes without breaking the line.
  DataTransform map{ScaleFn::parse("log"), {}, 10, 5, -1, 100};
  const Path path = line_path(Doubles{-1, 1, 10, 100}, Doubles{1, 2, 3, 4}, map, {false, 0});
  EXPECT_EQ(subpaths(path), (std::vector<Points>{{{5, 98}, {15, 97}, {25, 96}}}));
}

// The NaN splits the line into two subpaths, and the trailing infinity is dropped.
TEST(LineXform, NonFiniteBreaksTheLine) {
  const Path path = line_path(Doubles{0, 1, NAN, 3, 4, INFINITY}, Doubles{0, 1, 2, 3, 4, 5},
                              kIdentity, {true, 0.1});
  EXPECT_EQ(subpaths(path), (std::vector<Points>{{{0, 0}, {1, 1}}, {{3, 3}, {4, 4}}}));
  // A lone finite point between breaks is a bare MoveTo.
  const Path lone = line_path(Doubles{NAN, 1, NAN}, Doubles{0, 1, 2}, kIdentity, {true, 0.1});
  // A single finite point yields only a MoveTo, with no LineTo.
  EXPECT_EQ(lone, (Path{PathSeg::move_to({1, 1})}));
}

TEST(LineXform, LengthsMismatchUseCommonPrefixAndEmptyGivesEmptyPath) {
  // Only the common prefix is used: three x values and one y value give the single point (0, 5).
  EXPECT_EQ(subpaths(line_path(Doubles{0, 1, 2}, Doubles{5}, kIdentity, {false, 0})),
            (std::vector<Points>{{{0, 5}}}));
  EXPECT_TRUE(line_path(Doubles{}, Doubles{1, 2}, kIdentity, {true, 0.1}).empty());
  // When no finite pair remains, the path has no segments at all.
  EXPECT_TRUE(line_path(Doubles{NAN, NAN}, Doubles{1, 2}, kIdentity, {true, 0.1}).empty());
}

// All 1000 points lie on one straight line, so only its two ends survive.
TEST(LineXform, CollinearPointsCollapseToEnds) {
  Doubles xs, ys;
  for (int i = 0; i < 1000; ++i) {
    xs.push_back(i * 0.37);
    ys.push_back(2 + i * 0.11);
  }
  const auto runs = subpaths(line_path(xs, ys, kIdentity, {true, 0.1}));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (Points{{0, 2}, {999 * 0.37, 2 + 999 * 0.11}}));
}

TEST(LineXform, DisabledOrNonPositiveThresholdKeepsEveryPoint) {
  const Doubles xs{0, 1, 2, 3}, ys{0, 0, 0, 0};
  // Turning simplification off, or giving a zero, negative or NaN tau, keeps all four points even
  // though they are collinear.
  for (LineSimplify s : {LineSimplify{false, 0.1}, LineSimplify{true, 0}, LineSimplify{true, -1},
                         LineSimplify{true, NAN}}) {
    EXPECT_EQ(subpaths(line_path(xs, ys, kIdentity, s))[0].size(), 4u);
  }
}

TEST(LineXform, TwoPointRunsAreNeverSimplified) {
  // Two points are kept even when they are closer than tau or identical.
  EXPECT_EQ(simplified({{0, 0}, {0.01, 0}}, 1.0), (Points{{0, 0}, {0.01, 0}}));
  EXPECT_EQ(simplified({{3, 3}, {3, 3}}, 1.0), (Points{{3, 3}, {3, 3}}));
}

TEST(LineXform, CorridorKeepsTheCornerBeforeTheBreakout) {
  // The first offset longer than tau sets the direction; points within the corridor are
  // absorbed until (6, 3) leaves it, which keeps the last absorbed point (5, 0).
  const Points pts{{0, 0}, {0.5, 0}, {2, 0}, {3, 0.4}, {4, -0.4}, {5, 0}, {6, 3}};
  EXPECT_EQ(simplified(pts, 1.0), (Points{{0, 0}, {5, 0}, {6, 3}}));
  // The two sides add up: 0.4 + 0.4 no longer fits a corridor of 0.7, and from there on each
  // new direction is left at once.
  EXPECT_EQ(simplified(pts, 0.7), (Points{{0, 0}, {3, 0.4}, {4, -0.4}, {5, 0}, {6, 3}}));
}

// Reversing past the start point keeps the farthest point (3, 0) as the turn.
TEST(LineXform, GoingBackPastTheAnchorKeepsTheTurn) {
  EXPECT_EQ(simplified({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {-1, 0}}, 0.1),
            (Points{{0, 0}, {3, 0}, {-1, 0}}));
}

TEST(LineXform, TurnInsideTheCorridorKeepsTheFarthestPoint) {
  // Out to (3, 0) and back along itself: the tip is kept although no point leaves the
  // corridor or passes the anchor.
  EXPECT_EQ(simplified({{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 2}, {5, 1}, {5, 0}}, 0.1),
            (Points{{5, 0}, {5, 3}, {5, 0}}));
  EXPECT_EQ(simplified({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {1, 0.01}, {-1, 0}}, 0.1),
            (Points{{0, 0}, {3, 0}, {1, 0.01}, {-1, 0}}));
  // Falling back by less than tau is within tolerance and keeps nothing extra.
  EXPECT_EQ(simplified({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {2.95, 0}, {4, 0}}, 0.1),
            (Points{{0, 0}, {4, 0}}));
}

TEST(LineXform, ShortStepsNeverSetADirection) {
  // No offset from the anchor exceeds tau: only the end points remain.
  EXPECT_EQ(simplified({{0, 0}, {0.1, 0.1}, {0.2, 0}, {0.3, 0.1}}, 1.0),
            (Points{{0, 0}, {0.3, 0.1}}));
}

// Fixed seeds keep the noise identical on every run; the input is a sine of amplitude 50 with
// small noise.
TEST(LineXform, NoisyLineStaysNearItsSimplification) {
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 0.02);
  Points pts;
  for (int i = 0; i < 20000; ++i) pts.push_back({i * 0.01, std::sin(i * 0.002) * 50 + noise(rng)});
  const double tau = 0.1;
  const Points out = simplified(pts, tau);
  // With 20,000 inputs, fewer than 4,000 points may be kept, and both ends must be kept exactly.
  EXPECT_LT(out.size(), pts.size() / 5);
  EXPECT_EQ(out.front(), pts.front());
  EXPECT_EQ(out.back(), pts.back());
  // Every input point lies near the kept polyline (within the corridor plus the tilt between
  // the corridor's axis and the kept segment).
  size_t seg = 0;
  // The kept points rise in x like the input, so seg advances until p lies before the next kept
  // point; each point is tested against its own segment and the one before it.
  for (const Point& p : pts) {
    while (seg + 2 < out.size() && p.x > out[seg + 1].x) ++seg;
    double best = distance_to_segment(p, out[seg], out[seg + 1]);
    if (seg > 0) best = std::min(best, distance_to_segment(p, out[seg - 1], out[seg]));
    ASSERT_LE(best, 2 * tau) << p.x;
  }
}

TEST(LineXform, DenseNoiseKeepsItsEnvelope) {
  // Many points per corridor width jumping far up and down: the drawn band must span what
  // the data spans in every stretch, not only where the line happens to turn past an anchor.
  std::mt19937 rng(3);
  std::normal_distribution<double> noise(0, 20);
  Points pts;
  // With a standard deviation of 20, each window's extremes lie far from any straight run, so only
  // points kept at the peaks can match them within 0.1.
  for (int i = 0; i < 50000; ++i) pts.push_back({i * 0.001, noise(rng)});
  const Points out = simplified(pts, 0.1);
  EXPECT_LT(out.size(), pts.size());
  // 50,000 divides into ten windows of 5,000, so begin + 4999 never passes the end.
  for (size_t begin = 0; begin < pts.size(); begin += 5000) {
    const double x0 = pts[begin].x, x1 = pts[begin + 4999].x;
    double raw_lo = INFINITY, raw_hi = -INFINITY, kept_lo = INFINITY, kept_hi = -INFINITY;
    for (size_t i = begin; i < begin + 5000; ++i) {
      raw_lo = std::min(raw_lo, pts[i].y);
      raw_hi = std::max(raw_hi, pts[i].y);
    }
    for (const Point& p : out) {
      // Only kept points whose x lies inside the window count toward its envelope.
      if (p.x < x0 || p.x > x1) continue;
      kept_lo = std::min(kept_lo, p.y);
      kept_hi = std::max(kept_hi, p.y);
    }
    EXPECT_NEAR(kept_lo, raw_lo, 0.1) << x0;
    EXPECT_NEAR(kept_hi, raw_hi, 0.1) << x0;
  }
}

// Empty data still appends one node, with an empty path, the given stroke and no fill.
TEST(LineXform, AppendsStrokedNodeEvenWhenEmpty) {
  Scene scene;
  Stroke stroke = make_stroke({1, 2, 3, 4}, 2.0, std::vector<float>{3, 1}, LineCap::Round,
                              LineJoin::Bevel);
  add_line_xform(scene, Doubles{}, Doubles{}, kIdentity, stroke, {});
  ASSERT_EQ(scene.nodes.size(), 1u);
  const auto& node = std::get<PathNode>(scene.nodes[0].payload);
  EXPECT_TRUE(node.path.empty());
  ASSERT_TRUE(node.stroke);
  EXPECT_EQ(node.stroke->width, 2.0);
  EXPECT_EQ(node.stroke->join, LineJoin::Bevel);
  EXPECT_FALSE(node.fill);
}

TEST(BandXform, ForwardAlongLowBackAlongHighClosed) {
  // The outline runs forward along the low values, back along the high values, and closes: (0,0),
  // (1,0), (1,6), (0,5).
  const Path path = band_path(Doubles{0, 1}, Doubles{0, 0}, Doubles{5, 6}, kIdentity, false);
  EXPECT_EQ(path, (Path{PathSeg::move_to({0, 0}), PathSeg::line_to({1, 0}),
                        PathSeg::line_to({1, 6}), PathSeg::line_to({0, 5}), PathSeg::close()}));
}

TEST(BandXform, SwappedAxesRunVertically) {
  // With swapped axes, every (x, value) becomes (value, x), so the band runs vertically.
  const Path path = band_path(Doubles{0, 1}, Doubles{0, 0}, Doubles{5, 6}, kIdentity, true);
  EXPECT_EQ(path, (Path{PathSeg::move_to({0, 0}), PathSeg::line_to({0, 1}),
                        PathSeg::line_to({6, 1}), PathSeg::line_to({5, 0}), PathSeg::close()}));
}

TEST(BandXform, DropsNonFiniteWithoutBreaking) {
  // Each side drops its own non-finite entries without a break: low loses index 1, high loses
  // index 2, and one closed outline remains.
  const Path path =
      band_path(Doubles{0, 1, 2}, Doubles{0, NAN, 0}, Doubles{5, 5, INFINITY}, kIdentity, false);
  EXPECT_EQ(subpaths(path), (std::vector<Points>{{{0, 0}, {2, 0}, {1, 5}, {0, 5}}}));
  EXPECT_EQ(path.back().kind, SegKind::Close);
}

TEST(BandXform, TooFewPointsAppendNothing) {
  Scene scene;
  // Each call leaves fewer than two usable points on some side: a single point, a common prefix of
  // one, or a low side that is all NaN.
  add_band_xform(scene, Doubles{0}, Doubles{0}, Doubles{1}, kIdentity, {}, false);
  add_band_xform(scene, Doubles{0, 1, 2}, Doubles{0, 0}, Doubles{1}, kIdentity, {}, false);
  add_band_xform(scene, Doubles{0, 1}, Doubles{NAN, NAN}, Doubles{1, NAN}, kIdentity, {}, false);
  EXPECT_TRUE(scene.nodes.empty());
  // A valid band gets the given color as its fill and no stroke.
  add_band_xform(scene, Doubles{0, 1}, Doubles{0, 0}, Doubles{1, 1}, kIdentity, {9, 9, 9, 9}, false);
  ASSERT_EQ(scene.nodes.size(), 1u);
  const auto& node = std::get<PathNode>(scene.nodes[0].payload);
  EXPECT_EQ(node.fill, (Color{9, 9, 9, 9}));
  EXPECT_FALSE(node.stroke);
}

TEST(Marker, ShapesAtDiameterTen) {
  Path square, up;
  // The size is a half-extent: 5 puts the square's corners at ±5.
  append_marker(square, "s", 5);
  append_marker(up, "^", 5);
  EXPECT_EQ(subpaths(square)[0], (Points{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}));
  EXPECT_EQ(square.back().kind, SegKind::Close);
  EXPECT_EQ(subpaths(up)[0], (Points{{0, -5}, {4.75, 4}, {-4.75, 4}}));
}

TEST(Marker, CrossesAreTwoOpenStrokes) {
  Path plus, x;
  // Crosses are two open subpaths with no Close, reaching ±size.
  append_marker(plus, "+", 2);
  append_marker(x, "x", 2);
  EXPECT_EQ(subpaths(plus), (std::vector<Points>{{{-2, 0}, {2, 0}}, {{0, -2}, {0, 2}}}));
  EXPECT_EQ(subpaths(x), (std::vector<Points>{{{-2, -2}, {2, 2}}, {{-2, 2}, {2, -2}}}));
}

TEST(Marker, UnknownNamesGiveTheCoarseCircle) {
  // Names without a shape of their own, including the empty and multi-character ones, all fall
  // back to the circle.
  for (const char* name : {"o", ".", "h", "<", "", "ss"}) {
    Path path;
    append_marker(path, name, 3);
    EXPECT_EQ(path, circle_path(0, 0, 3, 0.2)) << name;
  }
  // 0.2-unit tolerance: four arcs up to a radius of about 1020 units, more beyond.
  EXPECT_EQ(circle_path(0, 0, 1000, 0.2).size(), 6u);
  EXPECT_GT(circle_path(0, 0, 1100, 0.2).size(), 6u);
}

TEST(MarkersXform, DropsNonFinitePositionsAndStyles) {
  Scene scene;
  // The point with a NaN x is dropped; a plain fill gives no stroke and no per-marker colors.
  add_markers_xform(scene, Doubles{1, NAN, 3}, Doubles{1, 2, 3}, kIdentity, "o", 4,
                    {1, 1, 1, 255}, {});
  const auto& node = std::get<MarkersNode>(scene.nodes[0].payload);
  EXPECT_EQ(node.positions, (Points{{1, 1}, {3, 3}}));
  EXPECT_EQ(node.fill, (Color{1, 1, 1, 255}));
  EXPECT_FALSE(node.stroke);
  EXPECT_FALSE(node.colors);

  // Even with no positions a node is appended, and the edge color and width 0.5 become a
  // round-capped stroke.
  add_markers_xform(scene, Doubles{}, Doubles{}, kIdentity, "s", 4, {}, {Color{7, 7, 7, 7}, 0.5});
  const auto& edged = std::get<MarkersNode>(scene.nodes[1].payload);
  EXPECT_TRUE(edged.positions.empty());
  ASSERT_TRUE(edged.stroke);
  EXPECT_EQ(edged.stroke->width, 0.5);
  EXPECT_EQ(edged.stroke->cap, LineCap::Round);
}

// Crosses are stroked instead of filled, using the edge color if given and otherwise the fill
// color; a width below 1, negative or NaN becomes 1.0, while 2 stays 2.
TEST(MarkersXform, CrossesAreStrokedAtLeastOnePointWide) {
  struct Case {
    const char* marker;
    std::optional<Color> edge;
    double width;
    Color expected_color;
    double expected_width;
  };
  const Color fill{10, 20, 30, 255}, edge{200, 0, 0, 255};
  for (const Case& c : {Case{"+", std::nullopt, 0.5, fill, 1.0}, Case{"+", edge, 2, edge, 2},
                        Case{"x", edge, NAN, edge, 1.0}, Case{"x", std::nullopt, -3, fill, 1.0}}) {
    Scene scene;
    add_markers_xform(scene, Doubles{0}, Doubles{0}, kIdentity, c.marker, 4, fill,
                      {c.edge, c.width});
    const auto& node = std::get<MarkersNode>(scene.nodes[0].payload);
    EXPECT_FALSE(node.fill);
    ASSERT_TRUE(node.stroke);
    EXPECT_EQ(node.stroke->color, c.expected_color);
    EXPECT_EQ(node.stroke->width, c.expected_width);
  }
}

TEST(MarkersXformColored, ColorsFollowKeptPointsAndLimitCount) {
  Scene scene;
  const std::vector<Color> colors{{1, 0, 0, 255}, {2, 0, 0, 255}, {3, 0, 0, 255}};
  // Only as many inputs as there are colors are considered, so x = 3 is ignored; the NaN then
  // drops index 0, and the colors follow the kept indices 1 and 2.
  add_markers_xform_colored(scene, Doubles{NAN, 1, 2, 3}, Doubles{0, 1, 2, 3}, kIdentity, "+", 2,
                            colors, {});
  const auto& node = std::get<MarkersNode>(scene.nodes[0].payload);
  EXPECT_EQ(node.positions, (Points{{1, 1}, {2, 2}}));
  EXPECT_EQ(node.colors, (std::vector<Color>{{2, 0, 0, 255}, {3, 0, 0, 255}}));
  // The fill is the first kept marker's color.
  EXPECT_EQ(node.fill, (Color{2, 0, 0, 255}));
  EXPECT_FALSE(node.stroke);  // a colored cross without an edge color draws nothing

  // When every position is dropped, there is no fill, and the color list is present but empty.
  add_markers_xform_colored(scene, Doubles{NAN}, Doubles{0}, kIdentity, "o", 2, colors, {});
  const auto& none = std::get<MarkersNode>(scene.nodes[1].payload);
  EXPECT_FALSE(none.fill);
  EXPECT_TRUE(none.colors && none.colors->empty());
}
