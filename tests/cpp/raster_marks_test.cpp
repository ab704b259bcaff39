/*
 * Tests the raster routines for images, tile blits and blends, marker stamps and glyphs. The image
 * tests check premultiplication, resampling and refusal of bad buffers. The blit and blend tests
 * check copying, recolouring, masking and band clipping, and compare blend_tile with a
 * one-pixel-at-a-time formula over random rows. The marker tests compare render_markers drawing
 * many positions through stamp tiles against path_drawn, which draws each position alone; they
 * also pin 64 as the first stamped count. The text tests check that glyph ink fills the font's
 * outline box and that an unopenable font throws InternalError.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/builders.hpp"
#include "core/error.hpp"
#include "core/markers.hpp"
#include "fonts/builtin.hpp"
#include "fonts/harfbuzz.hpp"
#include "raster/glyphs.hpp"
#include "raster/images.hpp"
#include "raster/markers.hpp"
#include "raster/path.hpp"
#include "raster/tile_blend.hpp"

using namespace veltrano;
using namespace veltrano::raster;

namespace {

using Bytes = PixelBytes;

// Makes a w × h pixmap of four bytes per pixel with every byte set to fill: 255 gives opaque white
// and 0 transparent black.
Pixmap blank(uint32_t w, uint32_t h, uint8_t fill = 0) {
  return Pixmap{w, h, Bytes(size_t{w} * h * 4, fill)};
}

// Points at the four bytes of pixel (x, y). Rows are packed without padding, and x and y must lie
// inside p.
const uint8_t* at(const Pixmap& p, uint32_t x, uint32_t y) {
  return &p.data[(size_t{y} * p.width + x) * 4];
}

// append_marker gets half the diameter. So circles(…, 10) reaches ±5 units, which is ±10 px at
// scale 2 in the stamp-tile test. The fill is opaque blue and the edge a 1-unit black round-joined
// stroke.
core::MarkersNode circles(std::vector<core::Point> positions, double diameter) {
  core::MarkersNode node;
  core::append_marker(node.marker, "o", diameter / 2);
  node.positions = std::move(positions);
  node.fill = core::Color{20, 120, 220, 255};
  node.stroke = core::Stroke{{0, 0, 0, 255}, 1.0, std::nullopt, core::LineCap::Round,
                             core::LineJoin::Round};
  return node;
}

// Draws each position on its own, as paths: the reference the stamps must match.
Pixmap path_drawn(const core::MarkersNode& node, uint32_t w, uint32_t h, const Transform& t) {
  Pixmap out = blank(w, h, 255);
  for (size_t i = 0; i < node.positions.size(); ++i) {
    // Copies the whole node but keeps one position, which is below the stamping count, so each
    // marker is drawn as a path. When the node has colours, the copy gets the matching colour.
    core::MarkersNode one = node;
    one.positions = {node.positions[i]};
    if (node.colors) one.colors = std::vector<core::Color>{(*node.colors)[i]};
    render_markers(Canvas::of(out), one, t, nullptr, nullptr);
  }
  return out;
}

// Draws the whole node in one call, so with 64 or more positions it goes through stamp tiles.
Pixmap stamped(const core::MarkersNode& node, uint32_t w, uint32_t h, const Transform& t) {
  Pixmap out = blank(w, h, 255);
  render_markers(Canvas::of(out), node, t, nullptr, nullptr);
  return out;
}

// Largest absolute byte difference over all channels; both pixmaps must be the same size. The
// uint8 operands are promoted to int before subtracting, so negative differences are kept.
int max_difference(const Pixmap& a, const Pixmap& b) {
  int worst = 0;
  for (size_t i = 0; i < a.data.size(); ++i) worst = std::max(worst, std::abs(a.data[i] - b.data[i]));
  return worst;
}

}  // namespace

// Straight RGBA at native size is premultiplied: red 255 at alpha 128 becomes 128 (255 × 128 /
// 255), and the opaque pixel stays unchanged.
TEST(ImagePixmap, PremultipliesNativePixels) {
  core::ImageData image;
  image.rgba = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{255, 0, 0, 128, 10, 20, 30, 255});
  image.width = 2;
  image.height = 1;
  const auto pixmap = image_pixmap(image, 2, 1);
  ASSERT_TRUE(pixmap);
  EXPECT_EQ(pixmap->data, (Bytes{128, 0, 0, 128, 10, 20, 30, 255}));
}

// Halving 2 × 1 to 1 × 1 averages opaque red with transparent black. Premultiplied red 255 and 0
// give 128, and so do alphas 255 and 0.
TEST(ImagePixmap, ResamplesToOtherSizes) {
  core::ImageData image;
  image.rgba = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 0, 0});
  image.width = 2;
  image.height = 1;
  const auto pixmap = image_pixmap(image, 1, 1);
  ASSERT_TRUE(pixmap);
  EXPECT_EQ(pixmap->data, (Bytes{128, 0, 0, 128}));
}

// A 2 × 2 image needs 16 bytes, so these 4 must be refused at every size.
TEST(ImagePixmap, RefusesShortBuffersAndEmptySizes) {
  core::ImageData image;
  image.rgba = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3, 4});
  image.width = 2;
  image.height = 2;
  EXPECT_FALSE(image_pixmap(image, 2, 2));  // native size, buffer too short
  EXPECT_FALSE(image_pixmap(image, 4, 4));  // nothing to resample
  EXPECT_FALSE(image_pixmap(image, 1, 1));  // the four bytes are no 1×1 grid of this image
  EXPECT_FALSE(image_pixmap(image, 0, 3));
  image.rgba = nullptr;
  EXPECT_FALSE(image_pixmap(image, 2, 2));
}

// A 2 × 2 opaque tile placed at (-1, 2) on a 3 × 3 target. Only its column 1, row 0 lands, at (0,
// 2); the rest falls off the left and bottom edges. The far-off call is only required to run.
TEST(BlitTile, OpaquePixelsAreCopiedAndClippedToTheCanvas) {
  Pixmap tile = blank(2, 2);
  for (size_t i = 0; i < tile.data.size(); i += 4) {
    tile.data[i] = 10;
    tile.data[i + 3] = 255;
  }
  Pixmap target = blank(3, 3, 255);
  blit_tile(Canvas::of(target), tile, -1, 2, nullptr, std::nullopt);  // one pixel lands
  EXPECT_EQ(Bytes(at(target, 0, 2), at(target, 0, 2) + 4), (Bytes{10, 0, 0, 255}));
  EXPECT_EQ(Bytes(at(target, 1, 2), at(target, 1, 2) + 4), (Bytes{255, 255, 255, 255}));
  blit_tile(Canvas::of(target), tile, 1000000, -1000000, nullptr, std::nullopt);  // nothing
}

TEST(BlitTile, RecolorsCoverageAndBlendsThroughTheMask) {
  Pixmap tile = blank(1, 1);
  tile.data = {128, 128, 128, 128};  // half coverage of white
  Pixmap target = blank(1, 1, 255);
  // Coverage 128 times red's alpha 255 gives alpha 128 and source (128, 0, 0, 128). Over white the
  // target keeps scaled(255 × 127) = 127, so red becomes 128 + 127 = 255 and green and blue become
  // 127.
  blit_tile(Canvas::of(target), tile, 0, 0, nullptr, core::Color{255, 0, 0, 255});
  // Source red at alpha 128 over opaque white.
  EXPECT_EQ(target.data, (Bytes{255, 127, 127, 255}));

  Pixmap faint = blank(1, 1);
  faint.data = {1, 1, 1, 1};
  Pixmap untouched = blank(1, 1);
  blit_tile(Canvas::of(untouched), faint, 0, 0, nullptr, core::Color{255, 0, 0, 100});
  EXPECT_EQ(untouched.data, (Bytes{0, 0, 0, 0}));  // e = 100 < 128: skipped

  Pixmap opaque = blank(1, 1);
  opaque.data = {0, 0, 255, 255};
  Pixmap masked = blank(1, 1);
  const Mask half{{128}, 1, 0};
  // A half mask scales the opaque blue source to 128 in both blue and alpha over transparent
  // black.
  blit_tile(Canvas::of(masked), opaque, 0, 0, &half, std::nullopt);
  EXPECT_EQ(masked.data, (Bytes{0, 0, 128, 128}));
  const Mask none{{0}, 1, 0};
  Pixmap hidden = blank(1, 1);
  blit_tile(Canvas::of(hidden), opaque, 0, 0, &none, std::nullopt);
  EXPECT_EQ(hidden.data, (Bytes{0, 0, 0, 0}));
}

// The tile blend one pixel at a time, as written before it ran eight pixels a step.
void reference_blend(const uint8_t* s, unsigned m, uint8_t* d, const core::Color* color) {
  // Divides by 255, rounding to nearest: scaled(128 × 255) = 128, scaled(128) = 1 and scaled(127)
  // = 0.
  auto scaled = [](unsigned v) { return (v + 127) / 255; };
  // An empty tile pixel or a zero mask returns before any write, so the target stays exactly as it
  // was, even if it is not premultiplied.
  if (s[3] == 0 || m == 0) return;
  unsigned src[4] = {s[0], s[1], s[2], s[3]};
  if (color) {
    // With a colour, the tile's alpha is coverage and is multiplied by the colour's alpha. A
    // product below 128 would round to alpha 0, so the pixel is skipped; otherwise alpha and
    // colour are premultiplied from it.
    const unsigned e = unsigned{s[3]} * color->a;
    if (e < 128) return;
    const unsigned a = scaled(e);
    src[0] = scaled(a * color->r), src[1] = scaled(a * color->g), src[2] = scaled(a * color->b);
    src[3] = a;
  } else if (m == 255 && s[3] == 255) {
    std::copy(s, s + 4, d);
    return;
  }
  if (m != 255) {
    for (unsigned& v : src) v = scaled(m * v);
  }
  // Source-over, where j is the weight kept from the target. The result alpha is capped at 255 and
  // each colour at that alpha. For example, tile alpha 128 over opaque white gives j = 127.
  const unsigned j = 255 - src[3];
  const unsigned k = std::min(src[3] + scaled(d[3] * j), 255u);
  for (int c = 0; c < 3; ++c) d[c] = uint8_t(std::min(src[c] + scaled(d[c] * j), k));
  d[3] = uint8_t(k);
}

TEST(BlendTile, MatchesThePerPixelFormulaAtEveryLength) {
  // Random tiles, targets (premultiplied or not: a kept pixel must stay exactly as it was),
  // masks with zeros and full coverage, with and without a colour, rows of 0 to 40 pixels.
  uint32_t seed = 7;
  // A linear congruential step. Only the top 8 bits are used, because the low bits of such a
  // generator repeat with short periods.
  auto next = [&] { return uint8_t((seed = seed * 1664525u + 1013904223u) >> 24); };
  // Returns 0 for about 16 % of draws, 255 for another 16 %, and a random byte otherwise, so the
  // blend's edge cases come up often.
  auto pick = [&] {
    const uint8_t r = next();
    return r < 40 ? uint8_t{0} : r < 80 ? uint8_t{255} : next();
  };
  for (int round = 0; round < 400; ++round) {
    // Lengths 0 to 40 cycle, so each one is tried nine or ten times.
    const size_t n = size_t(round % 41);
    Bytes tile(4 * n), target(4 * n), mask(n);
    for (uint8_t& b : tile) b = pick();
    for (uint8_t& b : target) b = pick();
    for (uint8_t& b : mask) b = pick();
    const core::Color color{next(), next(), next(), pick()};
    // The colour is used every third round and the mask every other round. Rounds 0, 6, … use
    // both, and 1 and 5 use neither.
    const bool colored = round % 3 == 0, masked = round % 2 == 0;
    Bytes expected = target;
    for (size_t i = 0; i < n; ++i) {
      reference_blend(&tile[4 * i], masked ? mask[i] : 255u, &expected[4 * i], colored ? &color : nullptr);
    }
    // As one row, and as rows of 3 pixels where the length allows.
    Bytes in_rows = target;
    // One call covers a single row of n pixels with a target stride of 4n bytes. A null mask
    // pointer stands for full coverage, matching the 255 passed to the reference.
    blend_tile({tile.data(), 4 * n}, {masked ? mask.data() : nullptr, n}, target.data(), 4 * n, 1, n,
               colored ? &color : nullptr);
    if (n % 3 == 0) {
      // The same target is split into n / 3 rows of 3 pixels, 12 bytes apart, and the result must
      // match the per-pixel reference.
      blend_tile({tile.data(), 12}, {masked ? mask.data() : nullptr, 3}, in_rows.data(), 12, n / 3, 3,
                 colored ? &color : nullptr);
      EXPECT_EQ(in_rows, expected) << "round " << round;
    }
    EXPECT_EQ(target, expected) << "round " << round;
  }
}

// The band canvas covers only rows 1 and 2 of a 1 × 4 page. Blitting a full-height opaque tile at
// the origin must change only those rows and leave rows 0 and 3 zero.
TEST(BlitTile, WritesOnlyTheRowsOfItsBand) {
  Pixmap tile = blank(1, 4);
  for (size_t i = 3; i < tile.data.size(); i += 4) tile.data[i] = 255;
  Pixmap page = blank(1, 4);
  const Canvas band{page.data.data() + 4, 1, 4, 1, 3};  // rows 1 and 2
  blit_tile(band, tile, 0, 0, nullptr, std::nullopt);
  EXPECT_EQ(page.data, (Bytes{0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0}));
}

// Radius 5 at scale 2 spans ±10 px. The tiles are 24 × 24 with origin 12, there are 64 fill tiles,
// and there are no stroke tiles when no edge is given.
TEST(StampTiles, SizedFromTheMarkerBoxWithMargin) {
  auto marker = build_path(circles({}, 10).marker);
  ASSERT_TRUE(marker);
  const Transform t(2, 0, 0, 2, 100, 100);  // translation does not matter
  const auto tiles = build_stamp_tiles(*marker, core::Color{0, 0, 0, 255}, nullptr,
                                       core::FillRule::NonZero, false, t);
  ASSERT_TRUE(tiles);
  // ±10 device pixels, widened by 1.5 and rounded out: −12 … 12.
  EXPECT_EQ(tiles->tile_w, 24u);
  EXPECT_EQ(tiles->tile_h, 24u);
  EXPECT_EQ(tiles->origin_x, 12.0f);
  EXPECT_EQ(tiles->fill.size(), 64u);
  EXPECT_TRUE(tiles->stroke.empty());

  core::Stroke edge{{0, 0, 0, 255}, 1.0, std::nullopt, core::LineCap::Round, core::LineJoin::Round};
  const auto colored =
      build_stamp_tiles(*marker, std::nullopt, &edge, core::FillRule::NonZero, true, t);
  ASSERT_TRUE(colored);
  EXPECT_EQ(colored->stroke.size(), 64u);
  // The colored fill tile holds white coverage: full at the centre.
  EXPECT_EQ(at(colored->fill[0], 12, 12)[3], 255);
  EXPECT_EQ(at(colored->fill[0], 12, 12)[0], 255);

  // About 93 device pixels across is the most a tile holds.
  EXPECT_TRUE(build_stamp_tiles(*marker, core::Color{}, nullptr, core::FillRule::NonZero, false,
                                Transform(9.2, 0, 0, 9.2, 0, 0)));
  EXPECT_FALSE(build_stamp_tiles(*marker, core::Color{}, nullptr, core::FillRule::NonZero, false,
                                 Transform(9.4, 0, 0, 9.4, 0, 0)));
}

TEST(RenderMarkers, StampsMatchPathsOnTheEighthPixelGrid) {
  std::vector<core::Point> positions;
  // The x fractions (i % 8) / 8 run through all eight eighths and the y fractions through 0 to 4
  // eighths. Every position therefore sits on the eighth-pixel grid, and stamps may differ from
  // paths only by rounding, at most 2 levels.
  for (int i = 0; i < 64; ++i) positions.push_back({10 + (i % 8) * 12 + (i % 8) / 8.0, 10 + (i / 8) * 12 + (i % 5) / 8.0});
  const core::MarkersNode node = circles(positions, 7);
  const Transform t(1, 0, 0, 1, 0, 0);
  EXPECT_LE(max_difference(stamped(node, 120, 120, t), path_drawn(node, 120, 120, t)), 2);
}

TEST(RenderMarkers, StampsDifferFromPathsOnlyByQuantisation) {
  std::vector<core::Point> positions;
  // Spacings of 9.37 and 9.11, scaled by 1.3 and offset, put the positions off the eighth grid, so
  // the stamps must snap.
  for (int i = 0; i < 100; ++i) positions.push_back({8 + (i % 10) * 9.37, 8 + (i / 10) * 9.11});
  core::MarkersNode node = circles(positions, 5);
  node.colors.emplace();
  // Per-position colours, so the recoloured stamps are compared with paths too.
  for (int i = 0; i < 100; ++i) node.colors->push_back({uint8_t(i * 2), 50, uint8_t(255 - i), 255});
  const Transform t(1.3, 0, 0, 1.3, 0.4, 0.2);
  const Pixmap a = stamped(node, 140, 140, t), b = path_drawn(node, 140, 140, t);
  // At most 1/16 pixel of shift: an edge pixel's coverage moves by a fraction of its range.
  EXPECT_LE(max_difference(a, b), 48);
  long total_a = 0, total_b = 0;
  for (size_t i = 0; i < a.data.size(); ++i) {
    total_a += a.data[i];
    total_b += b.data[i];
  }
  // Total ink must agree to within 0.2 %, because snapping moves coverage between pixels rather
  // than adding or removing it.
  EXPECT_NEAR(double(total_a), double(total_b), 0.002 * double(total_b));
}

TEST(RenderMarkers, SixtyThreePositionsAreDrawnAsPaths) {
  // At phase 0.97 a stamp snaps to the next pixel; a path stays where it is. Only the
  // stamped node shows the snap.
  for (size_t count : {63u, 64u}) {
    core::MarkersNode node;
    core::append_marker(node.marker, "s", 2);  // 4 × 4 square
    node.fill = core::Color{0, 0, 0, 255};
    // All positions coincide and the fill is opaque, so the output shows a single square however
    // many are drawn.
    node.positions.assign(count, core::Point{10.97, 10});
    Pixmap out = blank(20, 20);
    render_markers(Canvas::of(out), node, Transform(), nullptr, nullptr);
    // The path covers x from 8.97: 3 % of pixel 8. The stamp snaps to 9 … 13.
    if (count == 63) {
      EXPECT_GT(at(out, 8, 10)[3], 0);
    } else {
      // Stamped, the square moves from 8.97…12.97 to 9…13, so column 8 stays empty and columns 9
      // and 12 are solid.
      EXPECT_EQ(at(out, 8, 10)[3], 0);
      EXPECT_EQ(at(out, 9, 10)[3], 255);
      EXPECT_EQ(at(out, 12, 10)[3], 255);
      EXPECT_EQ(at(out, 13, 10)[3], 0);
    }
  }
}

// There are 80 positions, enough to stamp, and opaque red colours. Even so, a + marker with no
// edge must leave every byte zero.
TEST(RenderMarkers, ColoredCrossWithoutEdgeDrawsNothing) {
  core::Scene scene;
  std::vector<double> xs(80, 10), ys(80, 10);
  std::vector<core::Color> colors(80, core::Color{255, 0, 0, 255});
  core::add_markers_xform_colored(scene, xs, ys, {}, "+", 8, colors, {});
  Pixmap out = blank(20, 20);
  render_markers(Canvas::of(out), std::get<core::MarkersNode>(scene.nodes[0].payload),
                 Transform(), nullptr, nullptr);
  EXPECT_TRUE(std::all_of(out.data.begin(), out.data.end(), [](uint8_t v) { return v == 0; }));
}

// Draws a space and then H at offset 5 from node x 10, at size 50. The box of pixels above half
// alpha must match the H's extents scaled by 50 / upem, to within a pixel.
TEST(RenderText, GlyphInkFillsItsOutlineBox) {
  const core::FontData font = fonts::builtin_body_face({});
  const fonts::HbFont hb = fonts::open_font(font);
  ASSERT_TRUE(hb);
  // The space comes first, so its glyph must add no ink that would widen the box.
  hb_codepoint_t h = 0, space = 0;
  ASSERT_TRUE(hb_font_get_nominal_glyph(hb.get(), 'H', &h));
  ASSERT_TRUE(hb_font_get_nominal_glyph(hb.get(), ' ', &space));
  hb_glyph_extents_t ext{};
  ASSERT_TRUE(hb_font_get_glyph_extents(hb.get(), h, &ext));
  const double upem = hb_face_get_upem(hb_font_get_face(hb.get()));

  core::TextNode node;
  node.x = 10;
  node.y = 60;
  node.color = {0, 0, 0, 255};
  core::GlyphRun run;
  run.font = font;
  run.size = 50;
  run.glyphs = {{0, 0, 0, 0, uint16_t(space)}, {5, 0, 0, 0, uint16_t(h)}};
  node.runs = {run};
  Pixmap out = blank(100, 100);
  render_text(Canvas::of(out), node, Transform(), nullptr);

  uint32_t x0 = 100, y0 = 100, x1 = 0, y1 = 0;
  for (uint32_t y = 0; y < 100; ++y) {
    for (uint32_t x = 0; x < 100; ++x) {
      // A pixel counts as ink only above alpha 127, so the box is measured at the outline and not
      // at faint antialiased fringes.
      if (at(out, x, y)[3] > 127) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1);
        y1 = std::max(y1, y + 1);
      }
    }
  }
  const double k = 50 / upem;
  EXPECT_NEAR(x0, 15 + ext.x_bearing * k, 1.0);
  EXPECT_NEAR(x1, 15 + (ext.x_bearing + ext.width) * k, 1.0);
  // Extents measure y upwards from the baseline at 60, so the top is 60 − y_bearing · k. HarfBuzz
  // gives the height as a negative number, which puts the bottom below the top.
  EXPECT_NEAR(y0, 60 - ext.y_bearing * k, 1.0);
  EXPECT_NEAR(y1, 60 - (ext.y_bearing + ext.height) * k, 1.0);
}

// Three bytes that are not a font must make render_text throw InternalError and draw nothing.
TEST(RenderText, UnopenableFontIsAnInternalError) {
  core::TextNode node;
  core::GlyphRun run;
  run.font.bytes = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3});
  run.size = 10;
  run.glyphs = {{0, 0, 0, 0, 1}};
  node.runs = {run};
  Pixmap out = blank(4, 4);
  EXPECT_THROW(render_text(Canvas::of(out), node, Transform(), nullptr), InternalError);
}
