/*
 * Exercises the core scene and path helpers with GoogleTest: group nesting through begin_group and
 * end_group, node kind codes, the polyline, rectangle and circle path builders, stroke and
 * fill-rule name parsing, the pixel size chosen for embedded images, and normalise_path, which
 * feeds a sink with move, replace-move, line, curve and close calls. Most tests build a Scene or
 * Path by hand and compare whole segments, so they also pin the exact order in which each builder
 * emits its segments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <limits>
#include <optional>
#include <numbers>

#include "core/builders.hpp"
#include "core/image_size.hpp"
#include "core/path_rules.hpp"

using namespace veltrano::core;

namespace {

// A one-point open polyline, so the node's path is a single move; tests use it wherever they need
// some leaf node and do not care what it draws.
PathNode dot() { return PathNode{polyline_path(std::vector<Point>{{1, 2}}, false), {}, {}, {}}; }

// Counts the segments of one kind, used to learn how many arcs a circle path was split into.
size_t count_kind(const Path& path, SegKind kind) {
  return static_cast<size_t>(
      std::count_if(path.begin(), path.end(), [&](const PathSeg& s) { return s.kind == kind; }));
}

}  // namespace

TEST(SceneAppend, GoesToRootWithoutOpenGroup) {
  Scene scene;
  scene.append(Node{dot()});
  ASSERT_EQ(scene.nodes.size(), 1u);
  EXPECT_EQ(scene.nodes[0].kind(), NodeKind::Path);
}

// While group_stack is non-empty, appends go to the innermost open group; end_group pops that
// group and appends it as a finished Group node to the next open group or, when none is left, to
// scene.nodes.
TEST(SceneAppend, NestedGroupsAttachOnlyWhenClosed) {
  Scene scene;
  scene.append(Node{dot()});
  begin_group(scene, {});
  scene.append(Node{dot()});
  begin_group(scene, {.transform = {2, 0, 0, 2, 5, 6}});
  scene.append(Node{dot()});
  scene.append(Node{dot()});
  EXPECT_EQ(scene.nodes.size(), 1u);  // open groups are not yet part of the tree

  // Closing the inner group moves it into the outer one, which then holds the dot appended before
  // it and the inner group, in append order.
  end_group(scene);
  ASSERT_EQ(scene.group_stack.size(), 1u);
  ASSERT_EQ(scene.group_stack[0].children.size(), 2u);
  const auto& inner = std::get<Group>(scene.group_stack[0].children[1].payload);
  EXPECT_EQ(inner.children.size(), 2u);
  EXPECT_EQ(inner.transform, (Affine{2, 0, 0, 2, 5, 6}));

  // Closing the last open group appends it to the root after the first dot.
  end_group(scene);
  EXPECT_TRUE(scene.group_stack.empty());
  ASSERT_EQ(scene.nodes.size(), 2u);
  EXPECT_EQ(scene.nodes[1].kind(), NodeKind::Group);

  end_group(scene);  // nothing open: no change
  EXPECT_EQ(scene.nodes.size(), 2u);
}

// kind() numbers the five payload types in the order listed here, so the Group code is 4.
TEST(NodeKinds, CodesMatchVariantOrder) {
  EXPECT_EQ(Node{PathNode{}}.kind(), NodeKind::Path);
  EXPECT_EQ(Node{TextNode{}}.kind(), NodeKind::Text);
  EXPECT_EQ(Node{ImageNode{}}.kind(), NodeKind::Image);
  EXPECT_EQ(Node{MarkersNode{}}.kind(), NodeKind::Markers);
  EXPECT_EQ(Node{Group{}}.kind(), NodeKind::Group);
  EXPECT_EQ(static_cast<int>(NodeKind::Group), 4);
}

// An empty point list gives an empty path even when closing is asked for; otherwise the first
// point becomes a move, each further point a line, and closing adds one Close, so three points
// give four segments.
TEST(Polyline, ShapesAndClose) {
  EXPECT_TRUE(polyline_path({}, true).empty());
  const Path one = polyline_path(std::vector<Point>{{3, 4}}, false);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], PathSeg::move_to({3, 4}));
  const Path tri = polyline_path(std::vector<Point>{{0, 0}, {1, 0}, {1, 1}}, true);
  ASSERT_EQ(tri.size(), 4u);
  EXPECT_EQ(tri[1], PathSeg::line_to({1, 0}));
  EXPECT_EQ(tri[3].kind, SegKind::Close);
}

// Names match only in exact lower-case spelling; anything else falls back to Butt, Round and
// NonZero respectively, as "Round", "mitre" and "even-odd" show.
TEST(StrokeNames, LenientParsing) {
  EXPECT_EQ(parse_cap("Round"), LineCap::Butt);
  EXPECT_EQ(parse_cap("round"), LineCap::Round);
  EXPECT_EQ(parse_cap("square"), LineCap::Square);
  EXPECT_EQ(parse_join("mitre"), LineJoin::Round);
  EXPECT_EQ(parse_join("miter"), LineJoin::Miter);
  EXPECT_EQ(parse_join("bevel"), LineJoin::Bevel);
  EXPECT_EQ(parse_fill_rule("even-odd"), FillRule::NonZero);
  EXPECT_EQ(parse_fill_rule("evenodd"), FillRule::EvenOdd);
}

// A dash list with fewer than two entries, including an empty one, leaves dash unset, so the
// stroke is solid; two entries are kept as given.
TEST(StrokeDash, ShortListsMeanSolid) {
  EXPECT_FALSE(make_stroke({}, 1, std::vector<float>{3}, LineCap::Butt, LineJoin::Round).dash);
  EXPECT_FALSE(make_stroke({}, 1, std::vector<float>{}, LineCap::Butt, LineJoin::Round).dash);
  EXPECT_EQ(make_stroke({}, 1, std::vector<float>{3, 1}, LineCap::Butt, LineJoin::Round).dash->size(), 2u);
}

// Radius 100 gives four cubic arcs and radius 300 gives five, and the path starts at (centre x +
// radius, centre y), which is (300, 0) for radius 300 at the origin.
TEST(CircleClip, ArcCountFollowsRadius) {
  const Path small = circle_path(5, 5, 100);
  EXPECT_EQ(count_kind(small, SegKind::CubicTo), 4u);
  const Path large = circle_path(0, 0, 300);
  EXPECT_EQ(count_kind(large, SegKind::CubicTo), 5u);
  EXPECT_EQ(large.front(), PathSeg::move_to({300, 0}));
  EXPECT_EQ(large.back().kind, SegKind::Close);
}

// Six segments are one move, four cubics and one close; k is the handle length per unit radius
// expected for the four-arc case.
TEST(CircleClip, ArcPointsAreExact) {
  const Path path = circle_path(10, 20, 100);
  const double k = 0.551915024494;
  ASSERT_EQ(path.size(), 6u);
  // First arc: from angle 0 to π/2, bulging towards +y (clockwise on a y-down page).
  EXPECT_DOUBLE_EQ(path[1].pts[0].x, 110);
  EXPECT_DOUBLE_EQ(path[1].pts[0].y, 20 + 100 * k);
  EXPECT_NEAR(path[1].pts[1].x, 10 + 100 * k, 1e-12);
  EXPECT_NEAR(path[1].pts[2].x, 10, 1e-12);
  EXPECT_DOUBLE_EQ(path[1].pts[2].y, 120);
  // The last arc closes exactly on the start point.
  EXPECT_EQ(path[4].pts[2], (Point{110, 20}));
  // Every arc must end on the circle, within 1e-9 of radius 100 from the centre (10, 20).
  for (const PathSeg& seg : path) {
    if (seg.kind == SegKind::CubicTo) {
      EXPECT_NEAR(std::hypot(seg.pts[2].x - 10, seg.pts[2].y - 20), 100, 1e-9);
    }
  }
}

// With five arcs each spans 2π/5, and the handle length is radius × 4/3 × tan(span / 4), which
// gives tan(π/10); for radius 300 the first handle sits 300k above the start point.
TEST(CircleClip, LargeRadiusUsesTangentHandles) {
  const Path path = circle_path(0, 0, 300);
  const double k = 4.0 / 3.0 * std::tan(std::numbers::pi / 10);
  EXPECT_NEAR(path[1].pts[0].y, 300 * k, 1e-9);
}

// When both clips are given, only the circle becomes the clip path, with the nonzero rule; a
// rectangle alone becomes rect_path, and no clip option leaves clip empty. Each begin_group
// pushes, so back() is always the group just opened.
TEST(GroupClip, CircleWinsOverRect) {
  Scene scene;
  begin_group(scene, {.clip_rect = std::array<double, 4>{0, 0, 10, 10},
                      .clip_circle = std::array<double, 3>{5, 5, 100}});
  const auto& clip = scene.group_stack.back().clip;
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->path, circle_path(5, 5, 100));
  EXPECT_EQ(clip->fill_rule, FillRule::NonZero);

  begin_group(scene, {.clip_rect = std::array<double, 4>{1, 2, 3, 4}});
  EXPECT_EQ(scene.group_stack.back().clip->path, rect_path(1, 2, 3, 4));
  // rect_path takes x, y, width and height: after the move to (1, 2) and the line to (4, 2), the
  // third segment reaches (1 + 3, 2 + 4) = (4, 6).
  EXPECT_EQ(scene.group_stack.back().clip->path[2], PathSeg::line_to({4, 6}));

  begin_group(scene, {});
  EXPECT_FALSE(scene.group_stack.back().clip);
}

// A non-finite radius still yields the four-arc path rather than an unbounded arc count.
TEST(CircleClip, NonFiniteRadiusStaysBounded) {
  EXPECT_EQ(count_kind(circle_path(0, 0, INFINITY), SegKind::CubicTo), 4u);
  EXPECT_EQ(count_kind(circle_path(0, 0, NAN), SegKind::CubicTo), 4u);
}

// One row of the image-size table: image width and height in pixels, drawn width and height in
// points, requested dpi, the placement transform, and the expected pixel size or nullopt.
struct ImageSizeCase {
  uint32_t iw, ih;
  double w, h, dpi;
  Affine transform;
  std::optional<PixelSize> expected;
};

class EmbeddedImageSize : public testing::TestWithParam<ImageSizeCase> {};

TEST_P(EmbeddedImageSize, FollowsDpiWithoutEnlarging) {
  const auto& c = GetParam();
  EXPECT_EQ(embedded_image_size({c.iw, c.ih}, c.w, c.h, c.transform, c.dpi), c.expected);
}

constexpr double image_nan = std::numeric_limits<double>::quiet_NaN();

// Worked rows: 100 points at 200 dpi is 100 × 200 / 72 ≈ 277.8, giving 278, and a NaN or negative
// dpi gives that same 278. In the transformed row the 10-point box at 720 dpi is 100 pixels, and
// the columns (0, 3) and (-4, 0) stretch it by 3 and 4 to 300 × 400. A zero side or a NaN size
// gives nullopt, and the 10000-point square at 72 dpi is held to 4000 × 4000, the same 16,000,000
// pixels as the thin strip.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmbeddedImageSize,
    testing::Values(
        ImageSizeCase{10, 10, 100, 100, 200, {}, PixelSize{278, 278}},
        ImageSizeCase{10, 10, 5, 5, 200, {}, std::nullopt},  // already a pixel per point
        ImageSizeCase{1000, 1000, 100, 100, 72, {}, PixelSize{100, 100}},
        ImageSizeCase{1, 1, 1000, 1000, 600, {}, std::nullopt},
        ImageSizeCase{1, 1, 0.001, 0.001, 600, {}, std::nullopt},
        ImageSizeCase{10, 10, 100, 100, image_nan, {}, PixelSize{278, 278}},  // bad dpi: 200
        ImageSizeCase{10, 10, 100, 100, -1, {}, PixelSize{278, 278}},
        ImageSizeCase{10, 10, 10, 10, 720, {0, 3, -4, 0, 7, 7}, PixelSize{300, 400}},
        ImageSizeCase{0, 10, 100, 100, 200, {}, std::nullopt},
        ImageSizeCase{10, 10, 0, 100, 200, {}, std::nullopt},
        ImageSizeCase{10, 10, image_nan, 100, 200, {}, std::nullopt},
        ImageSizeCase{10, 10, 10000, 10000, 72, {}, PixelSize{4000, 4000}},
        // A thin strip keeps its one-pixel side and still stays under the pixel cap.
        ImageSizeCase{4, 4, 1, 1e9, 72, {}, PixelSize{1, 16'000'000}}));

// Writes what normalise_path hands over as SVG-like commands, to compare against a table.
struct RecordingSink {
  std::string out;
  // Writes the op letter and each value cast to int, then a semicolon, so the expected tables hold
  // whole numbers and the cases use integer coordinates to compare exactly.
  void put(char op, std::initializer_list<double> v) {
    out += op;
    for (double x : v) out += ' ' + std::to_string(static_cast<int>(x));
    out += ';';
  }
  void move_to(double x, double y) { put('M', {x, y}); }
  void replace_move(double x, double y) { put('R', {x, y}); }
  void line_to(double x, double y) { put('L', {x, y}); }
  void quad_to(double a, double b, double x, double y) { put('Q', {a, b, x, y}); }
  void cubic_to(double a, double b, double c, double d, double x, double y) {
    put('C', {a, b, c, d, x, y});
  }
  void close() { put('Z', {}); }
};

struct PathRuleCase {
  std::vector<PathSeg> segments;
  bool draws;
  std::string commands;  // compared only when the path draws
};

// Fills pts in the order given and leaves the rest value-initialised, so a Close needs no points.
PathSeg seg(SegKind kind, std::initializer_list<Point> pts = {}) {
  PathSeg s{kind, {}};
  int i = 0;
  for (const Point& p : pts) s.pts[i++] = p;
  return s;
}

// Each case gives input segments, whether normalise_path reports that anything is drawn, and the
// commands the sink must receive; R marks a replace_move call, M a fresh move.
TEST(PathRules, EveryBackendSeesTheSameNormalisedPath) {
  using enum SegKind;
  const double inf = std::numeric_limits<double>::infinity();
  const PathRuleCase cases[] = {
      {{seg(MoveTo, {{1, 1}}), seg(LineTo, {{5, 1}})}, true, "M 1 1;L 5 1;"},
      // A move right after a move replaces it.
      {{seg(MoveTo, {{1, 1}}), seg(MoveTo, {{2, 2}}), seg(LineTo, {{5, 1}})}, true,
       "M 1 1;R 2 2;L 5 1;"},
      // Drawing after a close restarts at the closed subpath's start.
      {{seg(MoveTo, {{1, 1}}), seg(LineTo, {{5, 1}}), seg(Close), seg(LineTo, {{7, 7}})}, true,
       "M 1 1;L 5 1;Z;M 1 1;L 7 7;"},
      // A close right after a move, or a second close, adds nothing.
      {{seg(MoveTo, {{1, 1}}), seg(Close), seg(Close)}, false, ""},
      {{seg(MoveTo, {{1, 1}}), seg(QuadTo, {{2, 2}, {3, 1}}), seg(Close), seg(Close)}, true,
       "M 1 1;Q 2 2 3 1;Z;"},
      // Drawing before any move starts at the origin.
      {{seg(CubicTo, {{1, 1}, {2, 2}, {3, 3}})}, true, "M 0 0;C 1 1 2 2 3 3;"},
      {{seg(MoveTo, {{1, 1}})}, false, ""},
      {{}, false, ""},
      // Anything that does not fit a float is not drawn at all.
      {{seg(MoveTo, {{1, 1}}), seg(LineTo, {{5, inf}})}, false, ""},
      {{seg(MoveTo, {{1, 1}}), seg(LineTo, {{1e39, 1}})}, false, ""},
  };
  // A fresh sink per case keeps one case's commands out of the next.
  for (size_t i = 0; i < std::size(cases); ++i) {
    RecordingSink sink;
    const bool draws = normalise_path(cases[i].segments, sink);
    EXPECT_EQ(draws, cases[i].draws) << "case " << i;
    if (draws) {
      EXPECT_EQ(sink.out, cases[i].commands) << "case " << i;
    }
    // Only the first eight cases are finite; the last two hold an infinity and 1e39, which exceeds
    // the largest float (about 3.4e38).
    EXPECT_EQ(path_is_finite(cases[i].segments), i < 8) << "case " << i;
  }
}
