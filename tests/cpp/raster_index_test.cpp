/*
 * Tests that culling by device boxes never changes rendered output. reaching_scene builds seeded
 * random scenes whose ink reaches well past their points. Each scene is rendered once with
 * cull_nothing set, and that render is compared byte for byte with banded and one-band renders
 * that do cull. A hand-built scene checks the boxes RenderIndex gives a clipped group and a
 * square-capped stroke. A last test draws through a part of a canvas, with and without
 * cell_list_only, and checks that the part holds exactly the whole canvas's pixels there and
 * nothing outside.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/builders.hpp"
#include "core/line_xform.hpp"
#include "core/markers.hpp"
#include "fonts/builtin.hpp"
#include "fonts/harfbuzz.hpp"
#include "raster/device_box.hpp"
#include "raster/draw.hpp"
#include "raster/render.hpp"
#include "raster/render_index.hpp"

using namespace veltrano;
using namespace veltrano::core;

namespace {

// Seeded source for the scenes. operator() draws a real in [lo, hi), pick(n) an int in [0, n) by
// modulo, and color(alpha) three random channels with the given alpha. The same seed gives the
// same scene, so a failing seed reproduces its scene.
struct Random {
  std::mt19937 engine;
  double operator()(double lo, double hi) { return std::uniform_real_distribution(lo, hi)(engine); }
  int pick(int n) { return int(engine() % unsigned(n)); }
  Color color(uint8_t alpha) { return {uint8_t(engine()), uint8_t(engine()), uint8_t(engine()), alpha}; }
};

// Builds a glyph run without shaping. Each char is mapped to its nominal glyph in the built-in
// body face and placed at a fixed advance of 0.6 × size, so glyphs sit 18 units apart at size 30.
GlyphRun text_run(const std::string& text, float size) {
  const FontData font = fonts::builtin_body_face({});
  const fonts::HbFont hb = fonts::open_font(font);
  GlyphRun run;
  run.font = font;
  run.size = size;
  run.text = text;
  float x = 0;
  for (char c : text) {
    hb_codepoint_t glyph = 0;
    hb_font_get_nominal_glyph(hb.get(), hb_codepoint_t(c), &glyph);
    run.glyphs.push_back({x, 0, 0, 0, uint16_t(glyph)});
    x += size * 0.6f;
  }
  return run;
}

// Shapes whose ink reaches far beyond their points: sharp mitred turns of wide strokes,
// square caps, long glyph runs and markers under rotations, wide markers drawn as paths and
// stamped, images and nested clipped translucent groups, some of it partly off the page.
Scene reaching_scene(unsigned seed) {
  // Seeded per call, so seeds 1 to 6 in the first test give six fixed scenes.
  Random rnd{std::mt19937(seed)};
  Scene scene;
  scene.width = 240;
  scene.height = 180;
  for (int i = 0; i < 60; ++i) {
    // Small shapes, so that most bands pass over them.
    std::vector<Point> points;
    // Anchors range 20 units past every side of the 240 × 180 page, so some shapes lie partly or
    // wholly off it.
    const Point at{rnd(-20, 260), rnd(-20, 200)};
    for (int k = 0; k < 3; ++k) points.push_back({at.x + rnd(-15, 15), at.y + rnd(-15, 15)});
    PathNode node;
    // One polyline in four is closed. Caps and joins come from the first three enum values, and
    // widths up to 14 make mitres and square caps reach far past the points.
    node.path = polyline_path(points, rnd.pick(4) == 0);
    if (rnd.pick(3) == 0) node.fill = rnd.color(180);
    node.stroke = make_stroke(rnd.color(220), rnd(0.3, 14), std::nullopt, LineCap(rnd.pick(3)),
                              LineJoin(rnd.pick(3)));
    scene.append(Node{std::move(node)});
  }
  // Everything up to the matching end_group is drawn through this affine, so the boxes of the text
  // and markers inside must be taken after it is applied.
  begin_group(scene, GroupSpec{Affine{0.8, 0.45, -0.45, 0.8, 60, -20}, std::nullopt, std::nullopt, 1.0f});
  for (int i = 0; i < 12; ++i) {
    TextNode text;
    text.x = rnd(-20, 200);
    text.y = rnd(0, 200);
    text.color = rnd.color(255);
    // The string has 17 chars, so at size 30 the fixed advance makes a run about 306 units long,
    // wider than the page.
    text.runs = {text_run("Wag jolly fix Q@%", float(rnd(4, 30)))};
    scene.append(Node{std::move(text)});
  }
  // With 5 positions the markers are drawn as paths and with 80 they are stamped (the marks tests
  // put the switch at 64), so both ways of drawing are checked for culling.
  for (size_t count : {5, 80}) {
    MarkersNode markers;
    append_marker(markers.marker, "s", rnd(2, 12));
    for (size_t k = 0; k < count; ++k) markers.positions.push_back({rnd(-10, 250), rnd(-10, 190)});
    markers.fill = rnd.color(200);
    markers.stroke = make_stroke(rnd.color(255), rnd(0.5, 3), std::nullopt, LineCap::Square, LineJoin::Miter);
    scene.append(Node{std::move(markers)});
  }
  // Colored and stamped, with a position placed nowhere and fewer colors than positions.
  MarkersNode colored;
  append_marker(colored.marker, "o", rnd(3, 9));
  for (size_t k = 0; k < 100; ++k) colored.positions.push_back({rnd(-10, 250), rnd(-10, 190)});
  colored.positions[7] = {std::nan(""), 40};
  colored.colors.emplace();
  for (size_t k = 0; k < 90; ++k) colored.colors->push_back(rnd.color(255));
  colored.stroke = make_stroke(rnd.color(255), rnd(0.5, 2), std::nullopt, LineCap::Butt, LineJoin::Round);
  scene.append(Node{std::move(colored)});
  end_group(scene);
  // Two nested groups, the outer one clipped to a random box, hold an image and a circle, so the
  // inner group's ink must also be bounded by the outer clip.
  begin_group(scene, GroupSpec{Affine{}, std::array{rnd(0, 100), rnd(0, 80), rnd(40, 140), rnd(30, 100)},
                               std::nullopt, 0.7f});
  begin_group(scene, GroupSpec{Affine{1, 0.2, 0, 1, 0, 0}, std::nullopt, std::array{rnd(60, 180), rnd(40, 140), rnd(10, 60)}, 0.8f});
  ImageNode image;
  // 5 × 4 pixels of 4 bytes each, filled with the repeating pattern i × 53 mod 256.
  auto rgba = std::make_shared<std::vector<uint8_t>>(5 * 4 * 4);
  for (size_t i = 0; i < rgba->size(); ++i) (*rgba)[i] = uint8_t(i * 53 % 256);
  image.image.rgba = std::move(rgba);
  image.image.width = 5;
  image.image.height = 4;
  // The image is stretched over a random box of 10 to 120 by 5 to 90 units.
  image.x0 = rnd(0, 100), image.y0 = rnd(0, 80), image.x1 = image.x0 + rnd(10, 120), image.y1 = image.y0 + rnd(5, 90);
  scene.append(Node{image});
  scene.append(Node{PathNode{circle_path(rnd(50, 190), rnd(40, 140), rnd(5, 50)), std::nullopt, rnd.color(150)}});
  end_group(scene);
  end_group(scene);
  return scene;
}

}  // namespace

// Banding is forced in all three renders. The reference culls nothing; the banded and one-band
// renders cull, and each must equal the reference byte for byte, at scale 1 and at 2.7.
TEST(RenderIndex, SkippingWhatCannotReachABandChangesNoPixel) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const Scene scene = reaching_scene(seed);
    for (double scale : {1.0, 2.7}) {
      const raster::Pixmap everything = raster::render_pixmap(
          scene, false, scale, raster::Banding::Always, {.cull_nothing = true});
      EXPECT_TRUE(raster::render_pixmap(scene, false, scale, raster::Banding::Always).data == everything.data)
          << "seed " << seed << " scale " << scale << " banded";
      EXPECT_TRUE(raster::render_pixmap(scene, false, scale, raster::Banding::OneBand).data == everything.data)
          << "seed " << seed << " scale " << scale << " one band";
    }
  }
}

// The index must hold the group, its rectangle and the stroke, in that order. The group's end of 2
// is one past its last member, the rectangle. Everything is rendered under a ×2 transform.
TEST(RenderIndex, BoxesHoldTheirNodesInkAndGroupsStayWithinTheirClip) {
  Scene scene;
  scene.width = 100;
  scene.height = 100;
  begin_group(scene, GroupSpec{Affine{}, std::array{10.0, 20.0, 30.0, 40.0}, std::nullopt, 1.0f});
  scene.append(Node{PathNode{rect_path(0, 0, 100, 100), std::nullopt, Color{0, 0, 0, 255}}});
  end_group(scene);
  PathNode wide;
  wide.path = polyline_path(std::vector<Point>{{50, 50}, {60, 50}}, false);
  wide.stroke = make_stroke({0, 0, 0, 255}, 4, std::nullopt, LineCap::Square, LineJoin::Miter);
  scene.append(Node{wide});
  const raster::RenderIndex index(scene.nodes, Affine{2, 0, 0, 2, 0, 0});
  ASSERT_EQ(index.nodes().size(), 3u);
  // The clip reads as x, y, width and height: x runs 10 to 40 and y 20 to 60, which doubles to
  // 20…80 and 40…120. The box may be widened by up to 4 px in x but never narrowed, and the
  // page-sized rectangle must not push it past the clip.
  const raster::DeviceBox group = index.nodes()[0].box;
  EXPECT_EQ(index.nodes()[0].end, 2u);
  EXPECT_LE(group.x0, 20);
  EXPECT_GE(group.x0, 16);
  EXPECT_GE(group.x1, 80);
  EXPECT_LE(group.x1, 84);
  EXPECT_LE(group.y0, 40);
  EXPECT_GE(group.y1, 120);
  // A square cap reaches half the width (4 px at scale 2) beyond each end.
  const raster::DeviceBox stroke = index.nodes()[2].box;
  // The segment from 50 to 60 at y 50 doubles to 100…120. Width 4 becomes 8 px, so the caps reach
  // 96 and 124 and the sides reach 96 and 104.
  EXPECT_LE(stroke.x0, 96);
  EXPECT_GE(stroke.x1, 124);
  EXPECT_LE(stroke.y0, 96);
  EXPECT_GE(stroke.y1, 104);
}

// Draws the same fill, clip mask and masked stroke into a whole canvas and into its part 37…131 by
// 21…83, with each cell_list setting. Inside the part every byte must equal the whole's; outside
// it every byte must stay zero.
TEST(CoverageGrid, APartOfACanvasGetsThePixelsOfTheWholeCanvas) {
  constexpr uint32_t kWidth = 160, kHeight = 120;
  Random rnd{std::mt19937(7)};
  for (int round = 0; round < 40; ++round) {
    // Shapes crossing the part's sides and the page's, closed and open, both fill rules.
    agg::path_storage path;
    // Each path has 3 to 9 vertices. The vertex at k = 2, 5 or 8 is a quadratic curve whose
    // control point lies up to 60 units off, and the rest are lines.
    for (int k = 0; k < 3 + round % 7; ++k) {
      const double x = rnd(-40, 200), y = rnd(-30, 150);
      if (k == 0) {
        path.move_to(x, y);
      } else if (k % 3 == 2) {
        path.curve3(x + rnd(-60, 60), y + rnd(-60, 60), x, y);
      } else {
        path.line_to(x, y);
      }
    }
    // Odd rounds close the path. Rounds divisible by 3 use even-odd and the others use non-zero.
    if (round % 2) path.close_polygon();
    const FillRule rule = round % 3 ? FillRule::NonZero : FillRule::EvenOdd;
    const Color color = rnd.color(uint8_t(120 + round));
    // The cap follows round % 3 and the join round / 3 % 3, so rounds 0 to 8 cover all nine pairs.
    const Stroke stroke = make_stroke(rnd.color(200), rnd(0.3, 12), std::nullopt, LineCap(round % 3),
                                      LineJoin(round / 3 % 3));
    const raster::Transform t(0.9, 0.3, -0.2, 1.1, 5, -3);
    for (bool cell_list : {false, true}) {
      auto draw = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        raster::Pixmap pixmap{kWidth, kHeight, raster::PixelBytes(size_t{kWidth} * kHeight * 4, 0)};
        const raster::Canvas canvas =
            raster::Canvas::of(pixmap, {.cell_list_only = cell_list}).part(x0, y0, x1, y1);
        // The clip mask is built from the same path and passed only to the stroke. If clip_mask
        // returns nothing, the stroke is drawn with no mask.
        const auto mask = raster::clip_mask(canvas, path, rule, t, nullptr);
        raster::fill_path(canvas, path, color, rule, t, nullptr);
        raster::stroke_path(canvas, path, stroke, t, mask ? &*mask : nullptr);
        return pixmap;
      };
      const raster::Pixmap whole = draw(0, 0, kWidth, kHeight);
      const raster::Pixmap part = draw(37, 21, 131, 83);
      for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
          const bool inside = x >= 37 && x < 131 && y >= 21 && y < 83;
          for (int c = 0; c < 4; ++c) {
            const size_t i = (size_t{y} * kWidth + x) * 4 + size_t(c);
            // ASSERT stops at the first differing byte, so a broken round reports one pixel rather
            // than thousands.
            ASSERT_EQ(part.data[i], inside ? whole.data[i] : 0)
                << "round " << round << " cell list " << cell_list << " at " << x << ", " << y;
          }
        }
      }
    }
  }
}
