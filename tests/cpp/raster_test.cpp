/*
 * Checks that the rasterizer gives the same bytes however the work is split. A scene drawn in
 * bands must match the same scene drawn as one band. The default rasterization must match the
 * cell-list-only one across scales, transparency, page edges and two threads running at once.
 * busy_scene builds one heavy scene that several tests reuse, and filled and stroked wrap a path
 * into a scene node. Other tests pin down which vertices thin_dense_polyline keeps, the size
 * limits render_pixmap refuses with an Error, scene_work's count and image_target_size's bound on
 * enlargement.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "core/builders.hpp"
#include "core/error.hpp"
#include "raster/dense_lines.hpp"
#include "raster/draw.hpp"
#include "raster/render.hpp"

using namespace veltrano;
using namespace veltrano::core;

namespace {

// Builds a fill-only node; the stroke is left as PathNode default-constructs it.
Node filled(Path path, Color color, FillRule rule = FillRule::NonZero) {
  PathNode node;
  node.path = std::move(path);
  node.fill = color;
  node.fill_rule = rule;
  return Node{std::move(node)};
}

// Builds a stroke-only node through make_stroke; dash is passed on unchanged, and callers give
// nullopt where they want no pattern.
Node stroked(Path path, Color color, double width, std::optional<std::vector<float>> dash = {},
             LineCap cap = LineCap::Butt, LineJoin join = LineJoin::Round) {
  PathNode node;
  node.path = std::move(path);
  node.stroke = make_stroke(color, width, std::move(dash), cap, join);
  return Node{std::move(node)};
}

// A scene that touches every drawing path of the renderer: fills with both rules, long
// strokes crossing many bands, curves, dashes, resampled images, nested clips and
// translucent groups.
Scene busy_scene() {
  Scene scene;
  scene.width = 400;
  scene.height = 300;
  // 300 polylines run from the top edge to the bottom and back to mid-height. i wraps red at 256,
  // gives widths 1.5 to 4.5 through i % 4, puts a dash on every third line and steps cap and join
  // through their first three values.
  for (int i = 0; i < 300; ++i) {
    const double x = i * 1.3;
    scene.append(stroked(polyline_path(std::vector<Point>{{x, 0}, {400 - x, 300}, {x / 2, 150}}, false),
                         {uint8_t(i), 40, uint8_t(255 - i % 256), 200}, 1.5 + i % 4,
                         i % 3 == 0 ? std::optional(std::vector<float>{6, 3}) : std::nullopt,
                         LineCap(i % 3), LineJoin(i % 3)));
  }
  // A translucent even-odd circle over the lines, so both fill rules appear in one scene.
  scene.append(filled(circle_path(200, 150, 120), {0, 160, 0, 120}, FillRule::EvenOdd));
  // A long dense walk with sharp turns, cut to each band's neighbourhood when stroked.
  std::vector<Point> walk;
  // 4000 points 0.1 apart cover x from 0 to 400; y stays within 140 of 150, so the walk reaches
  // nearly the full height with a turn at almost every vertex.
  for (int i = 0; i < 4000; ++i) {
    walk.push_back({i * 0.1, 150 + 140 * std::sin(i * 0.37) * std::cos(i * 0.011)});
  }
  Path walk_path = polyline_path(walk, false);
  // A second subpath starts here, so the same stroke also draws a cubic whose control points lie
  // above and below the page.
  walk_path.push_back(PathSeg::move_to({10, 290}));
  walk_path.push_back(PathSeg::cubic_to({100, -200}, {300, 500}, {390, 10}));
  scene.append(stroked(walk_path, {20, 20, 20, 230}, 3, std::nullopt, LineCap::Square,
                       LineJoin::Miter));
  // Noise dense enough to be drawn from its column extremes.
  std::vector<Point> noise;
  // 40,000 points 0.01 apart give 100 vertices per user unit of x, and the sin(i * 1.7) term makes
  // neighbouring points jump up and down.
  for (int i = 0; i < 40'000; ++i) {
    noise.push_back({i * 0.01, 150 + 60 * std::sin(i * 0.0004) + 40 * std::sin(i * 1.7)});
  }
  scene.append(stroked(polyline_path(noise, false), {200, 90, 0, 255}, 1));
  ImageNode image;
  // A 7 x 5 RGBA image whose bytes follow a simple repeating pattern, so resampling has varied
  // input.
  auto rgba = std::make_shared<std::vector<uint8_t>>(7 * 5 * 4);
  for (size_t i = 0; i < rgba->size(); ++i) (*rgba)[i] = uint8_t(i * 37 % 256);
  image.image.rgba = std::move(rgba);
  image.image.width = 7;
  image.image.height = 5;
  image.x0 = 30, image.y0 = 40, image.x1 = 330, image.y1 = 260;  // resampled: 600 x 440 px
  scene.append(Node{image});
  image.x0 = 300, image.y0 = 10, image.x1 = 390, image.y1 = 30;  // the same pixels, smaller
  scene.append(Node{image});
  // Two nested groups that each cover the page with a rectangle; the outer one has a skewed affine
  // and a four-value array, the inner one an identity affine and a three-value array, and both
  // have a fractional last value.
  begin_group(scene, GroupSpec{Affine{0.9, 0.2, -0.2, 0.9, 40, 10}, std::array{20.0, 30.0, 250.0, 200.0},
                               std::nullopt, 0.6f});
  scene.append(filled(rect_path(0, 0, 300, 300), {200, 0, 0, 255}));
  begin_group(scene, GroupSpec{Affine{}, std::nullopt, std::array{150.0, 120.0, 70.0}, 0.5f});
  scene.append(filled(rect_path(0, 0, 400, 300), {0, 0, 200, 255}));
  // Groups close innermost first; each begin_group needs its matching end_group before the scene
  // is returned.
  end_group(scene);
  end_group(scene);
  return scene;
}

}  // namespace

// Renders busy_scene at scale 2 (800 x 600 px) on an opaque and on a transparent background,
// forcing one band and then forcing bands, and requires identical bytes.
TEST(RenderPixmap, BandsMatchOneBandPixelForPixel) {
  const Scene scene = busy_scene();
  for (bool transparent : {false, true}) {
    const raster::Pixmap one = raster::render_pixmap(scene, transparent, 2.0, raster::Banding::OneBand);
    const raster::Pixmap banded = raster::render_pixmap(scene, transparent, 2.0, raster::Banding::Always);
    ASSERT_EQ(one.width, 800u);
    ASSERT_EQ(one.height, 600u);
    ASSERT_EQ(banded.data.size(), one.data.size());
    // differing counts mismatched bytes, and first keeps the index of the first so the message can
    // turn it into a row (index / stride) and a column (remainder / 4 bytes per pixel).
    size_t differing = 0, first = 0;
    int worst = 0;
    for (size_t i = 0; i < one.data.size(); ++i) {
      const int d = std::abs(int(one.data[i]) - int(banded.data[i]));
      // The post-increment tests the count before raising it, so first is set only at the first
      // difference.
      if (d != 0 && differing++ == 0) first = i;
      worst = std::max(worst, d);
    }
    EXPECT_EQ(differing, 0u) << "transparent=" << transparent << " worst " << worst << " first at row "
                             << first / one.stride() << " col " << first % one.stride() / 4;
    // The scene is heavy enough that the automatic choice bands it too.
    EXPECT_GE(raster::scene_work(scene.nodes, Affine{2, 0, 0, 2, 0, 0}), 400'000u);
    // The default banding choice must give the one-band bytes, tying the automatic path to the one
    // compared above.
    EXPECT_TRUE(raster::render_pixmap(scene, transparent, 2.0).data == one.data);
  }
}

namespace {

// Spreads n points evenly from x0 to just short of x0 + width, with y = 50 + 40 sin(2.1 i) jumping
// at almost every step; n = 2000 over width 20 puts 100 vertices in each unit column.
Path zigzag(size_t n, double width, double x0 = 0) {
  std::vector<Point> points;
  for (size_t i = 0; i < n; ++i) {
    points.push_back({x0 + width * double(i) / double(n), 50 + 40 * std::sin(double(i) * 2.1)});
  }
  return polyline_path(points, false);
}

}  // namespace

// Under the identity, 20 columns of 100 vertices each must thin to at most 6 per column, and the
// thinned path must begin and end at the path's own ends.
TEST(DenseLines, KeepFirstExtremesAndLastOfEveryColumnInOrder) {
  const Path path = zigzag(2000, 20);  // 100 vertices to a pixel
  const auto thinned = raster::thin_dense_polyline(path, raster::Transform());
  ASSERT_TRUE(thinned);
  EXPECT_LE(thinned->size(), 20u * 6);
  EXPECT_EQ(thinned->front(), path.front());
  EXPECT_EQ(thinned->back(), path.back());
  // Every kept vertex is one of the path's, in the path's order, and every column keeps
  // its lowest and highest vertex.
  size_t at = 0;
  // at only moves forward, so finding each kept segment in turn proves the kept ones are a
  // subsequence of the path in order; a reordered or invented segment pushes at past the end.
  for (const PathSeg& seg : *thinned) {
    while (at < path.size() && !(path[at] == seg)) ++at;
    ASSERT_LT(at, path.size());
  }
  // For each unit column, the lowest and highest y among all vertices must equal those among the
  // kept vertices, compared exactly.
  for (int column = 0; column < 20; ++column) {
    double low = INFINITY, high = -INFINITY, kept_low = INFINITY, kept_high = -INFINITY;
    for (const PathSeg& seg : path) {
      if (std::floor(seg.pts[0].x) != column) continue;
      low = std::min(low, seg.pts[0].y);
      high = std::max(high, seg.pts[0].y);
    }
    for (const PathSeg& seg : *thinned) {
      if (std::floor(seg.pts[0].x) != column) continue;
      kept_low = std::min(kept_low, seg.pts[0].y);
      kept_high = std::max(kept_high, seg.pts[0].y);
    }
    EXPECT_EQ(kept_low, low) << column;
    EXPECT_EQ(kept_high, high) << column;
  }
}

// The second zigzag sits at x 30 to 40, leaving a gap after the first; thinning must keep both
// subpath starts, so exactly two MoveTo segments remain.
TEST(DenseLines, SubpathsStayApartAndTallLinesUseRows) {
  Path path = zigzag(1000, 10);
  const Path second = zigzag(1000, 10, 30);
  path.insert(path.end(), second.begin(), second.end());
  const auto thinned = raster::thin_dense_polyline(path, raster::Transform());
  ASSERT_TRUE(thinned);
  EXPECT_EQ(std::count_if(thinned->begin(), thinned->end(),
                          [](const PathSeg& s) { return s.kind == SegKind::MoveTo; }),
            2);
  // Rotated a quarter turn the line is tall: rows take the place of columns.
  const auto turned = raster::thin_dense_polyline(path, raster::Transform(0, 1, -1, 0, 100, 0));
  ASSERT_TRUE(turned);
  EXPECT_EQ(*turned, *thinned);
}

TEST(DenseLines, OtherPathsAreDrawnWhole) {
  const raster::Transform identity;
  // 2000 vertices over 200 columns is only 10 per pixel, too sparse to be thinned.
  EXPECT_FALSE(raster::thin_dense_polyline(zigzag(2000, 200), identity));  // 10 to a pixel
  // Scaling by 20 spreads 2000 vertices over 400 device columns, 5 per pixel, so this path is
  // drawn whole too.
  EXPECT_FALSE(raster::thin_dense_polyline(zigzag(2000, 20), raster::Transform(20, 0, 0, 20, 0, 0)));
  Path curved = zigzag(2000, 20);
  // A single curve segment anywhere makes the whole path ineligible.
  curved.push_back(PathSeg::quad_to({5, 5}, {6, 6}));
  EXPECT_FALSE(raster::thin_dense_polyline(curved, identity));
  Path closed = zigzag(2000, 20);
  // So does closing the path.
  closed.push_back(PathSeg::close());
  EXPECT_FALSE(raster::thin_dense_polyline(closed, identity));
  Path huge = zigzag(2000, 20);
  huge[7].pts[0].y = 1e39;  // beyond float: the whole path draws nothing
  // Under the 1e-30 scale the oversized y maps to about 1e9, which fits a float, yet the path must
  // still be refused.
  EXPECT_FALSE(raster::thin_dense_polyline(huge, raster::Transform(1e-30, 0, 0, 1e-30, 0, 0)));
}

namespace {

// Asks for the cell-list rasterizer only; the default-constructed {} used alongside it is the
// other one under comparison.
constexpr raster::Rasterization kCellListOnly{.cell_list_only = true};

// Where two renders of the same size differ, for the failure message.
std::string first_difference(const raster::Pixmap& a, const raster::Pixmap& b) {
  // std::mismatch reads b as far as a reaches, so b must be at least as long; callers compare
  // renders of the same scene.
  const auto [pa, pb] = std::mismatch(a.data.begin(), a.data.end(), b.data.begin());
  if (pa == a.data.end()) return "none";
  const size_t i = size_t(pa - a.data.begin());
  return "row " + std::to_string(i / a.stride()) + " col " + std::to_string(i % a.stride() / 4) +
         ": " + std::to_string(*pa) + " vs " + std::to_string(*pb);
}

}  // namespace

TEST(RenderPixmap, RandomStrokesMatchAcrossBandsAndRasterizers) {
  // Long open strokes of every cap and join, with jumps and curves, under a rotation.
  uint32_t state = 12345;
  // A linear congruential generator with a fixed seed; the top 24 bits divided by 2^24 give a
  // repeatable value in [0, 1).
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 24);
  };
  for (int round = 0; round < 6; ++round) {
    Scene scene;
    scene.width = 300;
    scene.height = 240;
    // Every stroke sits under this rotated, shifted group at opacity 1, so the strokes are drawn
    // through a non-axis-aligned transform.
    begin_group(scene, GroupSpec{Affine{0.95, 0.3, -0.3, 0.95, 40, -20}, std::nullopt, std::nullopt, 1.0f});
    for (int s = 0; s < 6; ++s) {
      Path path;
      Point p{next() * 300, next() * 240};
      path.push_back(PathSeg::move_to(p));
      for (int k = 0; k < 300; ++k) {
        // About one step in twenty is a 120-unit jump rather than 6, and y moves twice as far as
        // x, so strokes cross many bands.
        const double step = next() < 0.05 ? 120 : 6;
        p = {p.x + (next() - 0.5) * step, p.y + (next() - 0.5) * step * 2};
        // Segments k = 0, 37, 74 and so on are quadratics with the control point offset by (30,
        // -40) from the end.
        if (k % 37 == 0) {
          path.push_back(PathSeg::quad_to({p.x + 30, p.y - 40}, p));
        } else {
          path.push_back(PathSeg::line_to(p));
        }
      }
      // Widths run from 0.5 to 6.5; cap follows s and join follows s + round, so the rounds cover
      // different cap and join pairs.
      scene.append(stroked(std::move(path), {uint8_t(next() * 255), 90, 160, 200}, 0.5 + next() * 6,
                           std::nullopt, LineCap(s % 3), LineJoin((s + round) % 3)));
    }
    end_group(scene);
    // The one-band render at scale 1.5 is the reference for the banded render and for the banded
    // cell-list render.
    const raster::Pixmap one = raster::render_pixmap(scene, false, 1.5, raster::Banding::OneBand);
    const raster::Pixmap banded = raster::render_pixmap(scene, false, 1.5, raster::Banding::Always);
    EXPECT_TRUE(banded.data == one.data) << "round " << round;
    EXPECT_TRUE(raster::render_pixmap(scene, false, 1.5, raster::Banding::Always, kCellListOnly).data ==
                one.data)
        << "round " << round;
  }
}

TEST(CoverageGrid, BusySceneMatchesTheCellList) {
  const Scene scene = busy_scene();
  // Scale 0.37 gives a 148 x 111 page whose coordinates fall between pixel edges; all 12
  // combinations must match the cell list.
  for (double scale : {1.0, 2.0, 0.37}) {
    for (raster::Banding banding : {raster::Banding::OneBand, raster::Banding::Always}) {
      for (bool transparent : {false, true}) {
        const raster::Pixmap grid = raster::render_pixmap(scene, transparent, scale, banding);
        const raster::Pixmap cells =
            raster::render_pixmap(scene, transparent, scale, banding, kCellListOnly);
        ASSERT_EQ(grid.data.size(), cells.data.size());
        EXPECT_TRUE(grid.data == cells.data)
            << "scale " << scale << " banded " << (banding == raster::Banding::Always)
            << " transparent " << transparent << " first difference at "
            << first_difference(grid, cells);
      }
    }
  }
}

TEST(CoverageGrid, RandomShapesAcrossTheCanvasEdgesMatchTheCellList) {
  // Fills of both rules, strokes and clip masks with vertices far outside the page on every
  // side, over a band in the middle of the page and over the whole page.
  uint32_t state = 777;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 24);
  };
  constexpr uint32_t kWidth = 157, kHeight = 203;
  // 40 rounds of closed shapes with 3 to 11 vertices, alternating the two fill rules.
  for (int round = 0; round < 40; ++round) {
    agg::path_storage path;
    const int points = 3 + round % 9;
    for (int k = 0; k < points; ++k) {
      // Coordinates run from -0.3 to 1.3 times the page size, so vertices land outside the page on
      // every side.
      const double x = (next() * 1.6 - 0.3) * kWidth, y = (next() * 1.6 - 0.3) * kHeight;
      if (k == 0) {
        path.move_to(x, y);
      } else if (k % 4 == 3) {
        path.curve3(x + 40 * next(), y - 60 * next(), x, y);
      } else {
        path.line_to(x, y);
      }
    }
    path.close_polygon();
    // A turn about the page centre.
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    // agg applies these left to right: move the centre to the origin, rotate by up to 6.3 radians,
    // then move back.
    const raster::Transform t = agg::trans_affine_translation(-cx, -cy) *
                                agg::trans_affine_rotation(next() * 6.3) *
                                agg::trans_affine_translation(cx, cy);
    const FillRule rule = round % 2 ? FillRule::EvenOdd : FillRule::NonZero;
    const Color color{uint8_t(next() * 255), 120, 40, uint8_t(100 + round)};
    // Every third round is dashed; cap follows round % 3 and join follows round / 3 % 3, so the
    // pairs vary.
    const Stroke stroke = make_stroke(color, 0.3 + next() * 9, round % 3 ? std::nullopt
                                          : std::optional(std::vector<float>{5, 2, 1, 2}),
                                      LineCap(round % 3), LineJoin(round / 3 % 3));
    // Each shape is drawn over the whole page and over only rows 61 to 93.
    for (auto [top, bottom] : {std::pair<uint32_t, uint32_t>{0, kHeight}, {61, 93}}) {
      auto draw = [&](raster::Rasterization rasterization) {
        raster::Pixmap pixmap{kWidth, kHeight, raster::PixelBytes(size_t{kWidth} * kHeight * 4, 0)};
        raster::Canvas canvas = raster::Canvas::of(pixmap, rasterization);
        // The pixel pointer moves to row top while pixmap stays whole, so a band draws into its
        // own rows in place.
        canvas.pixels = pixmap.data.data() + canvas.stride() * top;
        canvas.top = top;
        canvas.bottom = bottom;
        const auto mask = raster::clip_mask(canvas, path, rule, t, nullptr);
        EXPECT_TRUE(mask);
        raster::fill_path(canvas, path, color, rule, t, nullptr);
        raster::stroke_path(canvas, path, stroke, t, mask ? &*mask : nullptr);
        // The mask's coverage is appended after the pixels, so the comparison checks the clip mask
        // as well as the drawing.
        if (mask) pixmap.data.insert(pixmap.data.end(), mask->coverage.begin(), mask->coverage.end());
        return pixmap.data;
      };
      EXPECT_TRUE(draw({}) == draw(kCellListOnly))
          << "round " << round << " rows " << top << ".." << bottom;
    }
  }
}

TEST(CoverageGrid, AShapeWithUnusableCoordinatesLeavesNothingBehind) {
  // The triangle's first edges are added before the far vertex stops it; the next shape
  // must not inherit them.
  agg::path_storage broken, square;
  broken.move_to(10, 10);
  broken.line_to(60, 15);
  broken.line_to(30, 50);
  // This far vertex makes the triangle unusable only after its first edges have been taken in.
  broken.line_to(1e300, 40);
  broken.close_polygon();
  square.move_to(40, 40);
  square.line_to(70, 40);
  square.line_to(70, 70);
  square.line_to(40, 70);
  square.close_polygon();
  auto draw = [&](raster::Rasterization rasterization) {
    raster::Pixmap pixmap{80, 80, raster::PixelBytes(80 * 80 * 4, 0)};
    const raster::Canvas canvas = raster::Canvas::of(pixmap, rasterization);
    raster::fill_path(canvas, broken, {255, 0, 0, 255}, FillRule::NonZero, raster::Transform(), nullptr);
    // The clip mask of the same broken triangle must also be refused.
    EXPECT_FALSE(raster::clip_mask(canvas, broken, FillRule::NonZero, raster::Transform(), nullptr));
    raster::fill_path(canvas, square, {0, 0, 255, 255}, FillRule::NonZero, raster::Transform(), nullptr);
    return pixmap.data;
  };
  const auto grid = draw({});
  // Byte 0 of a pixel is red; row 20, column 30 lies inside the triangle.
  EXPECT_EQ(grid[(20 * 80 + 30) * 4], 0);      // inside the triangle: untouched
  // Byte 2 is blue; row 50, column 50 lies inside the square, drawn after the failed triangle.
  EXPECT_EQ(grid[(50 * 80 + 50) * 4 + 2], 255);  // inside the square: blue
  EXPECT_TRUE(grid == draw(kCellListOnly));
}

TEST(RenderPixmap, RendersAtOnceOnTwoThreadsEachUseTheirOwnRasterizer) {
  const Scene scene = busy_scene();
  // The reference page is rendered before any thread starts.
  const raster::Pixmap page = raster::render_pixmap(scene, false, 1.0, raster::Banding::Always);
  auto render = [&](raster::Rasterization rasterization) {
    for (int i = 0; i < 3; ++i) {
      const raster::Pixmap again =
          raster::render_pixmap(scene, false, 1.0, raster::Banding::Always, rasterization);
      EXPECT_TRUE(again.data == page.data) << "cell list " << rasterization.cell_list_only
                                           << " first difference at " << first_difference(again, page);
    }
  };
  // The cell-list renders on a second thread while the default renders on this one, three times
  // each; state shared between them would show up as differing bytes.
  std::thread cells(render, kCellListOnly);
  render({});
  cells.join();
}

// 40,000 x 30,000 px at 4 bytes is 4.8e9 bytes, above the limit; the whole message is checked word
// for word.
TEST(RenderPixmap, RefusesRastersAbove4GB) {
  Scene scene;
  scene.width = 40'000;
  scene.height = 30'000;
  try {
    raster::render_pixmap(scene, false, 1.0);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(),
                 "raster would be 40000 x 30000 px (4.8 GB, limit 4 GB); reduce the figure "
                 "size or the dpi");
  }
}

TEST(RenderPixmap, RefusesRowsAboveTheRowLimit) {
  Scene scene;
  // 600,000,000 px at 4 bytes is 2.4e9 bytes, below the total limit, so only the row-width check
  // can refuse this page.
  scene.width = 600'000'000;
  scene.height = 1;
  EXPECT_THROW(
      {
        try {
          raster::render_pixmap(scene, false, 1.0);
        } catch (const Error& e) {
          EXPECT_STREQ(e.what(), "cannot allocate a 600000000 x 1 px raster");
          // The message is checked inside and the error rethrown, so EXPECT_THROW still confirms
          // its type.
          throw;
        }
      },
      Error);
}

TEST(SceneWork, CountsElementsTimesDeviceHeight) {
  std::vector<Node> nodes;
  // The rectangle is 20 high, so at scale 2 it covers 40 device rows: 5 × 40 = 200.
  nodes.push_back(filled(rect_path(0, 0, 10, 20), {0, 0, 0, 255}));  // 5 elements × 40 rows
  Group group;
  // The group halves y before the outer scale doubles it, so the child covers 20 × 0.5 × 2 = 20
  // rows: 5 × 20 = 100.
  group.transform = Affine{1, 0, 0, 0.5, 0, 0};
  group.children.push_back(filled(rect_path(0, 0, 10, 20), {0, 0, 0, 255}));  // 5 × 20
  nodes.push_back(Node{std::move(group)});
  EXPECT_EQ(raster::scene_work(nodes, Affine{2, 0, 0, 2, 0, 0}), 200u + 100u);
}

TEST(ImageTargetSize, FollowsDeviceSizeUnlessEnlargedMoreThan8Times) {
  struct Case {
    uint32_t native;
    double extent;
    uint32_t expected;
  };
  // 10 px shown at 1000 is a 100x enlargement, so the size stays at 10; at 50 it is 5x, so the
  // size follows the device's 50; 8000 px shown at 8000 gives 4000, so large targets are also
  // capped.
  for (const Case& c : {Case{10, 1000, 10}, Case{10, 50, 50}, Case{8000, 8000, 4000}}) {
    ImageNode node;
    node.image.width = node.image.height = c.native;
    node.x1 = node.y1 = c.extent;
    const raster::PixelSize size = raster::image_target_size(node, raster::Transform());
    EXPECT_EQ(size.width, c.expected) << c.native << " " << c.extent;
    EXPECT_EQ(size.height, c.expected) << c.native << " " << c.extent;
  }
}
