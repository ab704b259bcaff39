/*
 * Drives the svg writer end to end through path_data, write_content, collect_fonts and to_svg,
 * comparing exact body and defs text. The write helper calls collect_fonts before write_content
 * because text elements name the family registered for their font buffer. Without it a run falls
 * back to sans-serif, as one test shows. Local builders make fake font buffers, glyph runs and
 * images. decode_base64 and embedded_png_size read back the pixel size of the PNG an image element
 * embeds.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/builders.hpp"
#include "svg/format.hpp"
#include "svg/writer.hpp"

using namespace veltrano;
using core::Color;
using core::Node;
using core::PathSeg;

namespace {

std::string base64(std::string_view s) {
  std::string out;
  svg::append_base64(out, {reinterpret_cast<const uint8_t*>(s.data()), s.size()});
  return out;
}

std::vector<uint8_t> decode_base64(std::string_view text) {
  // Decodes only what the writer emits and stops at the first '='. Each character adds 6 bits and
  // a byte is emitted once 8 are held, so four characters yield three bytes (8 bits left after the
  // fourth). acc may shift high bits out of its 32 bits; only the low ones are read.
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    acc = acc << 6 | static_cast<uint32_t>(alphabet.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  return out;
}

// The text between `start` and the next `end` after it, searched from `from`.
std::string between(const std::string& s, const std::string& start, const std::string& end,
                    size_t from = 0) {
  // If start is missing the result is empty. If end is missing, b is npos and substr returns
  // everything after start.
  const size_t a = s.find(start, from);
  if (a == std::string::npos) return {};
  const size_t b = s.find(end, a + start.size());
  return s.substr(a + start.size(), b - a - start.size());
}

// Writes nodes with the fonts they use registered: body and defs.
svg::Content write(const std::vector<Node>& nodes, double dpi = 200) {
  // collect_fonts also builds the @font-face style text, which is dropped here; tests that need it
  // call collect_fonts themselves.
  svg::FontList fonts;
  std::string style;
  svg::collect_fonts(nodes, fonts, style);
  return svg::write_content(nodes, fonts, dpi);
}

core::FontData font_of(std::string_view bytes) {
  // Each call makes a new shared buffer at face index 0, so equal bytes still give distinct fonts
  // to the writer, which keys fonts by buffer.
  return {std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end()), 0};
}

core::GlyphRun run(core::FontData font, std::string text, std::vector<float> xs, float size = 10) {
  // Glyph i gets pen x xs[i], advance 1, cluster i and glyph id 3. A text with as many one-byte
  // characters as xs therefore pairs glyphs with characters one to one.
  core::GlyphRun r{{}, std::move(text), std::move(font), size};
  // Glyph i draws character i (text of one-byte characters), raised by half a point.
  for (float x : xs) r.glyphs.push_back({x, 0.5f, 1, static_cast<uint32_t>(r.glyphs.size()), 3});
  return r;
}

Node text_node(std::vector<core::GlyphRun> runs, double x = 0, double y = 0,
               Color color = {0, 0, 0, 255}) {
  return Node{core::TextNode{std::move(runs), x, y, color}};
}

Node image_node(uint32_t w, uint32_t h, double x0, double y0, double x1, double y1) {
  // Every RGBA byte, alpha included, is 200. The rectangle from (x0, y0) to (x1, y1) is in points.
  core::ImageData image;
  image.rgba = std::make_shared<const std::vector<uint8_t>>(size_t{w} * h * 4, 200);
  image.width = w;
  image.height = h;
  return Node{core::ImageNode{image, x0, y0, x1, y1}};
}

// Width and height from the IHDR of the PNG embedded in the first image element.
std::pair<uint32_t, uint32_t> embedded_png_size(const std::string& body) {
  // After the 8-byte PNG signature come the IHDR chunk's length and type, so width and height are
  // big-endian at bytes 16 and 20. A shorter decode fails the test and returns {0, 0}.
  const auto png = decode_base64(between(body, "data:image/png;base64,", "\""));
  EXPECT_GE(png.size(), 24u);
  if (png.size() < 24) return {0, 0};
  const auto be32 = [&](size_t i) {
    return uint32_t{png[i]} << 24 | uint32_t{png[i + 1]} << 16 | uint32_t{png[i + 2]} << 8 | png[i + 3];
  };
  return {be32(16), be32(20)};
}

}  // namespace

TEST(SvgPathData, EverySegmentKind) {
  const core::Path path = {PathSeg::move_to({1, 2}), PathSeg::line_to({-3.25, 4}),
                           PathSeg::quad_to({5, 6}, {7, 8}),
                           PathSeg::cubic_to({9, 10}, {11, 12}, {13, 14}), PathSeg::close(),
                           PathSeg::move_to({0, 0}), PathSeg::close()};
  // Every coordinate takes three decimals and segments are joined by one space. A second subpath
  // just starts with its own M.
  EXPECT_EQ(svg::path_data(path),
            "M1.000 2.000 L-3.250 4.000 Q5.000 6.000 7.000 8.000 "
            "C9.000 10.000 11.000 12.000 13.000 14.000 Z M0.000 0.000 Z");
  // An empty path gives an empty string, and a lone close is just "Z".
  EXPECT_EQ(svg::path_data({}), "");
  EXPECT_EQ(svg::path_data({PathSeg::close()}), "Z");
}

TEST(SvgWriter, PathAttributesInOrder) {
  // With no stroke the writer emits stroke="none". Alpha 128 adds fill-opacity 0.502.
  core::PathNode filled{core::rect_path(0, 0, 10, 5), {}, Color{255, 0, 0, 128}, {}};
  // Alpha 64 gives stroke-opacity 0.251, the dash array is comma separated, and even-odd adds
  // fill-rule. Fill comes before stroke attributes, as the expected text fixes.
  core::PathNode stroked{core::polyline_path(std::vector<core::Point>{{0, 0}, {1, 1}}, false),
                         core::make_stroke({1, 2, 3, 64}, 0.5, std::vector<float>{3, 1.5f},
                                           core::LineCap::Round, core::LineJoin::Bevel),
                         Color{0, 0, 0, 255}, core::FillRule::EvenOdd};
  // No fill is written as fill="none". An opaque 2-wide stroke with butt cap and miter join writes
  // only color and width. A one-point polyline still gives its M.
  core::PathNode plain{core::polyline_path(std::vector<core::Point>{{0, 0}}, false),
                       core::make_stroke({0, 0, 0, 255}, 2, {}, core::LineCap::Butt,
                                         core::LineJoin::Miter),
                       {}, {}};
  const auto out = write({Node{filled}, Node{stroked}, Node{plain}});
  EXPECT_EQ(out.body,
            "<path d=\"M0.000 0.000 L10.000 0.000 L10.000 5.000 L0.000 5.000 Z\" fill=\"#ff0000\" "
            "fill-opacity=\"0.502\" stroke=\"none\"/>\n"
            "<path d=\"M0.000 0.000 L1.000 1.000\" fill=\"#000000\" fill-rule=\"evenodd\" "
            "stroke=\"#010203\" stroke-width=\"0.500\" stroke-opacity=\"0.251\" "
            "stroke-linecap=\"round\" stroke-linejoin=\"bevel\" stroke-dasharray=\"3.000,1.500\"/>\n"
            "<path d=\"M0.000 0.000\" fill=\"none\" stroke=\"#000000\" stroke-width=\"2.000\"/>\n");
  // Paths put nothing in defs.
  EXPECT_EQ(out.defs, "");
}

TEST(SvgWriter, GroupsNestClipsInVisitingOrder) {
  core::Group inner;
  inner.clip = core::ClipPath{core::rect_path(1, 1, 2, 2), core::FillRule::EvenOdd};
  core::Group outer;
  // Written as matrix(a,b,c,d,e,f) in the order given.
  outer.transform = {2, 0, 0, 2, 5, -1};
  outer.opacity = 0.25f;
  outer.clip = core::ClipPath{core::rect_path(0, 0, 1, 1), core::FillRule::NonZero};
  // Clip ids follow visiting order: the outer group's clip0, then its child's clip1, then the
  // later sibling's clip2.
  outer.children.push_back(Node{inner});
  core::Group after;
  after.clip = core::ClipPath{core::rect_path(0, 0, 3, 3), core::FillRule::NonZero};
  core::Group odd;
  // A NaN opacity writes no opacity attribute, like the default group, while negative infinity
  // writes 0.000.
  odd.opacity = std::numeric_limits<float>::quiet_NaN();
  core::Group hidden;
  hidden.opacity = -std::numeric_limits<float>::infinity();
  const auto out = write({Node{outer}, Node{after}, Node{core::Group{}}, Node{odd}, Node{hidden}});
  // Clips live in defs in user space. clip-rule appears only for even-odd.
  EXPECT_EQ(out.defs,
            "<clipPath id=\"clip0\" clipPathUnits=\"userSpaceOnUse\"><path d=\"M0.000 0.000 L1.000 "
            "0.000 L1.000 1.000 L0.000 1.000 Z\"/></clipPath>\n"
            "<clipPath id=\"clip1\" clipPathUnits=\"userSpaceOnUse\"><path d=\"M1.000 1.000 L3.000 "
            "1.000 L3.000 3.000 L1.000 3.000 Z\" clip-rule=\"evenodd\"/></clipPath>\n"
            "<clipPath id=\"clip2\" clipPathUnits=\"userSpaceOnUse\"><path d=\"M0.000 0.000 L3.000 "
            "0.000 L3.000 3.000 L0.000 3.000 Z\"/></clipPath>\n");
  EXPECT_EQ(out.body,
            "<g transform=\"matrix(2.000,0.000,0.000,2.000,5.000,-1.000)\" opacity=\"0.250\" "
            "clip-path=\"url(#clip0)\">\n<g clip-path=\"url(#clip1)\">\n</g>\n</g>\n"
            "<g clip-path=\"url(#clip2)\">\n</g>\n"
            "<g>\n</g>\n"
            "<g>\n</g>\n"
            "<g opacity=\"0.000\">\n</g>\n");
}

// What the raster renderer does not draw is left out, so the document stays valid: a clip it
// cannot build (the children are drawn unclipped), a group placed by a transform that is not
// finite, paths, markers and text with coordinates that are not finite in single precision.
TEST(SvgWriter, GeometryTheRasterSkipsIsLeftOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<Node> nodes;
  // Three clips with no usable area or a NaN coordinate. Each group stays as an empty <g> with no
  // clip-path, and none reaches defs.
  for (core::Path clip : {core::Path{PathSeg::move_to({0, 0})}, core::Path{},
                          core::Path{PathSeg::move_to({nan, 0}), PathSeg::line_to({1, 1})}}) {
    core::Group g;
    g.clip = core::ClipPath{std::move(clip), core::FillRule::NonZero};
    nodes.push_back(Node{g});
  }
  // A NaN or infinite translation drops the group and its child path, so only the three clip
  // groups remain in the body.
  for (const double bad : {nan, std::numeric_limits<double>::infinity()}) {
    core::Group placed;
    placed.transform.e = bad;
    placed.children.push_back(Node{core::PathNode{core::rect_path(0, 0, 1, 1), {}, Color{}, {}}});
    nodes.push_back(Node{placed});
  }
  // 1e39 is beyond the single-precision range (about 3.4e38), so this path is dropped.
  nodes.push_back(Node{core::PathNode{core::rect_path(0, 0, 1e39, 1), {}, Color{}, {}}});
  core::MarkersNode markers;
  // A NaN inside the marker outline drops the whole markers node, defs entry included.
  markers.marker = {PathSeg::move_to({0, 0}), PathSeg::line_to({nan, 1})};
  markers.positions = {{1, 1}};
  nodes.push_back(Node{markers});
  // Text placed at x = 1e39 is dropped for the same single-precision reason.
  nodes.push_back(text_node({run(font_of("F"), "t", {0})}, 1e39));
  const auto out = write(nodes);
  // No clip or marker outline reached defs.
  EXPECT_EQ(out.defs, "");
  EXPECT_EQ(out.body, "<g>\n</g>\n<g>\n</g>\n<g>\n</g>\n");
}

TEST(SvgWriter, MarkersAreOneOutlineAndUses) {
  core::MarkersNode plain;
  // Each markers node writes its outline once into defs as m<n>. Each position becomes a <use> at
  // that x and y inside a group that carries the shared paint.
  plain.marker = {PathSeg::move_to({-1, 0}), PathSeg::line_to({1, 0})};
  plain.positions = {{1, 2}, {3.5, 4}};
  plain.fill = Color{0, 128, 255, 255};
  plain.stroke = core::make_stroke({0, 0, 0, 10}, 1, std::vector<float>{1, 1},
                                   core::LineCap::Square, core::LineJoin::Miter);
  core::MarkersNode colored;
  colored.marker = {PathSeg::move_to({0, 0})};
  colored.positions = {{0, 0}, {1, 1}, {2, 2}};
  // Two colors for three positions: only the two colored positions get a <use>, each with its own
  // fill and, for alpha 51, fill-opacity 51/255 = 0.200. The group's own fill is "none".
  colored.colors = std::vector<Color>{{255, 0, 0, 255}, {0, 255, 0, 51}};
  colored.fill_rule = core::FillRule::EvenOdd;
  core::MarkersNode empty;
  // With no positions nothing is written and no id is used, so colored becomes m1.
  empty.marker = plain.marker;
  const auto out = write({Node{plain}, Node{empty}, Node{colored}});
  EXPECT_EQ(out.defs,
            "<path id=\"m0\" d=\"M-1.000 0.000 L1.000 0.000\"/>\n<path id=\"m1\" d=\"M0.000 0.000\"/>\n");
  // Stroke alpha 10 gives 10/255 = 0.039. The square cap is written, the miter join is not.
  EXPECT_EQ(out.body,
            "<g fill=\"#0080ff\" stroke=\"#000000\" stroke-width=\"1.000\" stroke-opacity=\"0.039\" "
            "stroke-linecap=\"square\">\n"
            "<use xlink:href=\"#m0\" x=\"1.000\" y=\"2.000\"/>\n"
            "<use xlink:href=\"#m0\" x=\"3.500\" y=\"4.000\"/>\n</g>\n"
            "<g fill=\"none\" fill-rule=\"evenodd\" stroke=\"none\">\n"
            "<use xlink:href=\"#m1\" x=\"0.000\" y=\"0.000\" fill=\"#ff0000\"/>\n"
            "<use xlink:href=\"#m1\" x=\"1.000\" y=\"1.000\" fill=\"#00ff00\" fill-opacity=\"0.200\"/>\n"
            "</g>\n");
}

TEST(SvgWriter, TextRunsBecomeTextElements) {
  const auto body_font = font_of("body font bytes");
  const auto math_font = font_of("math font bytes");
  // One glyph per character gives one <text> with a value per glyph. Each x is node x plus glyph x
  // (10 + 1.5 = 11.5) and each y is node y minus glyph y (20 - 0.5 = 19.5). The characters are
  // escaped except the apostrophe. Alpha 128 gives opacity 0.502, and font-size uses the short
  // form (12.5, 0.1).
  const auto out = write({
      text_node({run(body_font, "<&\"'", {0, 1.5f, 3, 4.5f}, 12.5f)}, 10, 20, Color{255, 0, 0, 128}),
      text_node({run(body_font, "", {}), run(math_font, "x", {2}, 0.1f)}),
  });
  EXPECT_EQ(out.body,
            "<text x=\"10.000 11.500 13.000 14.500\" y=\"19.500 19.500 19.500 19.500\" "
            "font-family=\"'VeltranoFont0', sans-serif\" font-size=\"12.5\" fill=\"#ff0000\" "
            "opacity=\"0.502\" xml:space=\"preserve\">&lt;&amp;&quot;'</text>\n"
            "<text x=\"2.000\" y=\"-0.500\" font-family=\"'VeltranoFont1', sans-serif\" "
            "font-size=\"0.1\" fill=\"#000000\" xml:space=\"preserve\">x</text>\n");
}

// Runs whose glyphs do not pair up with their characters one to one are placed word by word,
// at the pen position where each word and each space starts (its right end when the run goes
// right to left), in run order, for the reader to shape in the glyphs' order.
TEST(SvgWriter, RunsReadersShapeArePlacedWordByWord) {
  const auto font = font_of("body font bytes");
  // One 6-wide glyph covers "fi" (cluster 0) and the next covers "&" from byte 2. Glyphs and
  // characters do not pair up, so the whole word is one tspan at the node origin (1, 2).
  core::GlyphRun ligature{{{0, 0, 6, 0, 9}, {6, 0, 4, 2, 4}}, "fi&", font, 10};
  // Clusters fall in run order (3, 2, 1, 0) and the element is written rtl. Right ends give the
  // tspan x: "c" ends at 0 + 3 = 3, the space at 3 + 1 = 4, and "ab" (glyphs at 4 and 6, advances
  // 2 and 4) at 10.
  core::GlyphRun right_to_left{{{0, 0, 3, 3, 7}, {3, 0, 1, 2, 1}, {4, 0, 2, 1, 6}, {6, 0, 4, 0, 5}},
                               "ab c", font, 10};
  // "e" and a combining acute (two bytes) in one cluster; the mark leads, offset from the pen.
  core::GlyphRun marked{{{1.5f, 2, 0, 0, 8}, {0, 0, 5, 0, 3}}, "e\xCC\x81", font, 10};
  const auto out = write({text_node({ligature}, 1, 2), text_node({right_to_left}),
                          text_node({marked}, 0, 7)});
  // The tspans carry all positions, so the <text> has no x or y. bidi-override makes the reader
  // keep the stated direction instead of reordering.
  const auto element = [](std::string_view direction, std::string_view spans) {
    return "<text font-family=\"'VeltranoFont0', sans-serif\" font-size=\"10\" fill=\"#000000\" "
           "direction=\"" + std::string(direction) + "\" unicode-bidi=\"bidi-override\" "
           "xml:space=\"preserve\">" + std::string(spans) + "</text>\n";
  };
  EXPECT_EQ(out.body,
            element("ltr", "<tspan x=\"1.000\" y=\"2.000\">fi&amp;</tspan>") +
                element("rtl", "<tspan x=\"3.000\" y=\"0.000\">c</tspan><tspan x=\"4.000\" "
                               "y=\"0.000\"> </tspan><tspan x=\"10.000\" y=\"0.000\">ab</tspan>") +
                element("ltr", "<tspan x=\"0.000\" y=\"7.000\">e\xCC\x81</tspan>"));
}

TEST(SvgFonts, OneRulePerBufferIdentityInTreeOrder) {
  // Fonts are keyed by buffer address and numbered VeltranoFont<n> in first-seen tree order,
  // including inside groups. Reusing first adds no entry, and a font met only in an empty run is
  // still embedded.
  const auto first = font_of("first");
  const auto equal_bytes = font_of("first");  // same content, another buffer: its own entry
  const auto unused_run_font = font_of("only in an empty run");
  core::Group group;
  group.children.push_back(text_node({run(equal_bytes, "b", {0})}));
  const std::vector<Node> nodes = {text_node({run(first, "a", {0})}), Node{group},
                                   text_node({run(first, "c", {0}), run(unused_run_font, "", {})})};
  svg::FontList fonts;
  std::string style;
  svg::collect_fonts(nodes, fonts, style);
  ASSERT_EQ(fonts.size(), 3u);
  EXPECT_EQ(fonts[0].identity, first.bytes.get());
  EXPECT_EQ(fonts[1].identity, equal_bytes.bytes.get());
  EXPECT_EQ(fonts[2].family, "VeltranoFont2");
  // One @font-face per entry, in family order, with the buffer's bytes in a base64 TrueType data
  // URL.
  EXPECT_EQ(style,
            "@font-face{font-family:'VeltranoFont0';src:url(data:font/ttf;base64," + base64("first") +
                ") format('truetype');}\n"
                "@font-face{font-family:'VeltranoFont1';src:url(data:font/ttf;base64," +
                base64("first") + ") format('truetype');}\n"
                "@font-face{font-family:'VeltranoFont2';src:url(data:font/ttf;base64," +
                base64("only in an empty run") + ") format('truetype');}\n");
}

TEST(SvgWriter, RunWithoutRegisteredFontFallsBackToSansSerif) {
  const Node text = text_node({run(font_of("x"), "x", {0})});
  // With an empty font list the run's buffer has no family, so its quoted family is sans-serif
  // itself.
  const svg::Content out = svg::write_content(std::span(&text, 1), {}, 200);
  EXPECT_NE(out.body.find("font-family=\"'sans-serif', sans-serif\""), std::string::npos);
}

TEST(SvgWriter, ImagesEmbedResampledPng) {
  // The pixels wanted are points·dpi/72. 100 pt at 200 dpi is 277.8, written as 278 from a 10 px
  // source. 1000 px become the 100 px that 100 pt need at 72 dpi. A 10 px source for 5 pt (13.9
  // px) stays 10.
  const auto cases = std::vector<std::pair<Node, std::pair<uint32_t, uint32_t>>>{
      {image_node(10, 10, 0, 0, 100, 100), {278, 278}},
      {image_node(10, 10, 0, 0, 5, 5), {10, 10}},
      {image_node(1000, 1000, 0, 0, 100, 100), {100, 100}},
  };
  for (const auto& [node, size] : cases) {
    // dpi is picked by the expected width: 72 for the 100-pixel case, 200 for the others.
    EXPECT_EQ(embedded_png_size(write({node}, size.first == 100 ? 72 : 200).body), size);
  }
  const auto out = write({image_node(2, 1, 1, 2, 3.5, 4)});
  // Position and size are in points (3.5 - 1 = 2.5 wide, 4 - 2 = 2 high).
  // preserveAspectRatio="none" stretches the pixels to that box, and the data URL comes last.
  EXPECT_EQ(out.body.substr(0, out.body.find("xlink:href")),
            "<image x=\"1.000\" y=\"2.000\" width=\"2.500\" height=\"2.000\" "
            "preserveAspectRatio=\"none\" ");
  EXPECT_EQ(out.body.substr(out.body.size() - 4), "\"/>\n");
}

TEST(SvgWriter, ImagesWithoutPixelsAreLeftOut) {
  // Zero width, a buffer shorter than the claimed size (4×4×4 = 64 bytes for a 4×5 image that
  // needs 80) and no buffer at all each drop the image entirely.
  Node zero = image_node(0, 4, 0, 0, 10, 10);
  Node short_buffer = image_node(4, 4, 0, 0, 10, 10);
  std::get<core::ImageNode>(short_buffer.payload).image.height = 5;
  Node no_buffer = image_node(1, 1, 0, 0, 10, 10);
  std::get<core::ImageNode>(no_buffer.payload).image.rgba.reset();
  EXPECT_EQ(write({zero, short_buffer, no_buffer}).body, "");
}

TEST(SvgWriter, ImageSizeFollowsAccumulatedTransform) {
  core::Group outer;
  outer.transform = {2, 0, 0, 2, 0, 0};
  core::Group inner;
  // Edges are measured after the transform, so the rotation does not swap roles: the image's 10 pt
  // edge still sets the PNG width.
  inner.transform = {0, 1.5, -1.5, 0, 3, 3};  // rotation by 90° scaled 1.5
  inner.children.push_back(image_node(10, 10, 0, 0, 10, 20));
  outer.children.push_back(Node{inner});
  // 10 × 20 points become 30 × 60 points on the page: 30·144/72 = 60, 60·144/72 = 120.
  EXPECT_EQ(embedded_png_size(write({Node{outer}}, 144).body), std::make_pair(60u, 120u));
  // After the group the transform is back to the identity (and 10 px already cover 10 pt).
  const auto both = write({Node{outer}, image_node(10, 10, 0, 0, 10, 20)}, 144).body;
  // rfind picks the last <image>, the untransformed one. Its 10×20 pt at 144 dpi would want 20×40
  // px, and the PNG is 10×40.
  EXPECT_EQ(embedded_png_size(both.substr(both.rfind("<image"))), std::make_pair(10u, 40u));
}

TEST(SvgDocument, EmptySceneIsThreeLines) {
  core::Scene scene;
  scene.width = 100;
  scene.height = 50;
  // With nothing to define, no <defs> is written. width and height are in pt and the viewBox uses
  // the same numbers in the short form.
  EXPECT_EQ(svg::to_svg(scene, 200),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
            "width=\"100pt\" height=\"50pt\" viewBox=\"0 0 100 50\">\n"
            "</svg>\n");
}

TEST(SvgDocument, DefsHoldStyleThenClipsAndMarkers) {
  core::Scene scene;
  scene.width = 10.5;
  scene.height = 640;
  scene.nodes.push_back(text_node({run(font_of("F"), "t", {0})}));
  core::Group clipped;
  clipped.clip = core::ClipPath{core::rect_path(0, 0, 1, 1), core::FillRule::NonZero};
  scene.nodes.push_back(Node{clipped});
  // An open group and the text appended into it are left out, font included: only VeltranoFont0
  // appears.
  core::begin_group(scene, {});  // still open: not drawn
  scene.append(text_node({run(font_of("open"), "o", {0})}));
  const std::string doc = svg::to_svg(scene, 200);
  // Inside defs the style comes first, then the clips. 10.5 and 640 are written in the short form.
  EXPECT_EQ(doc,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
            "width=\"10.5pt\" height=\"640pt\" viewBox=\"0 0 10.5 640\">\n"
            "<defs><style>\n@font-face{font-family:'VeltranoFont0';src:url(data:font/ttf;base64,Rg==) "
            "format('truetype');}\n</style>"
            "<clipPath id=\"clip0\" clipPathUnits=\"userSpaceOnUse\"><path d=\"M0.000 0.000 L1.000 0.000 "
            "L1.000 1.000 L0.000 1.000 Z\"/></clipPath>\n"
            "</defs>\n"
            "<text x=\"0.000\" y=\"-0.500\" font-family=\"'VeltranoFont0', sans-serif\" font-size=\"10\" "
            "fill=\"#000000\" xml:space=\"preserve\">t</text>\n"
            "<g clip-path=\"url(#clip0)\">\n</g>\n"
            "</svg>\n");
}
