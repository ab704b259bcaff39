/*
 * Checks the PDF writer from its small syntax helpers (numbers, strings, names, paths, strokes,
 * glyph records) up to whole documents made by pdf::scene_to_pdf. Scenes are built from local node
 * helpers, and text is shaped with HarfBuzz from font files in VELTRANO_TEST_FONT_DIR. Each
 * written file is checked in three ways: searching its raw bytes, inflating every Flate stream
 * with zlib to search the page operators, and running external command-line readers whose exit
 * status and output must show the file valid. to_pdf fixes the image resolution at 200 so the
 * expected pixel sizes can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <hb.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/error.hpp"
#include "pdf/render.hpp"
#include "pdf/syntax.hpp"

using namespace veltrano;
using core::PathSeg;
using core::Point;

namespace {

core::SharedBytes read_font(const std::string& name) {
  // A missing or unreadable file leaves the vector empty, which the check below turns into an
  // error naming the font.
  std::ifstream in(std::string(VELTRANO_TEST_FONT_DIR) + "/" + name, std::ios::binary);
  auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                      std::istreambuf_iterator<char>());
  if (bytes->empty()) throw std::runtime_error("missing test font " + name);
  return bytes;
}

// Shapes the whole text with one face, positions in points as text nodes carry them.
core::GlyphRun shape(const core::SharedBytes& font, const std::string& text, float size) {
  // The blob borrows the font bytes read-only with no destroy callback, so `font` must outlive it;
  // every HarfBuzz object is destroyed in reverse order before returning.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(font->data()),
                                   static_cast<unsigned>(font->size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* hbfont = hb_font_create(face);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(hbfont, buffer, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
  // Converts font units to points: at 14 pt and 2048 units per em, an advance of 1139 units
  // becomes about 7.79 pt.
  const float s = size / static_cast<float>(hb_face_get_upem(face));
  core::GlyphRun run{{}, text, {font, 0}, size};
  float px = 0;
  for (unsigned i = 0; i < n; ++i) {
    // Each glyph's x is the running pen position plus its GPOS x offset, so it already includes
    // every earlier advance in the run; after shaping, the codepoint field holds the glyph index,
    // truncated here to 16 bits.
    run.glyphs.push_back({px + pos[i].x_offset * s, pos[i].y_offset * s, pos[i].x_advance * s,
                          info[i].cluster, static_cast<uint16_t>(info[i].codepoint)});
    px += pos[i].x_advance * s;
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(hbfont);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return run;
}

core::Node text_node(std::vector<core::GlyphRun> runs, double x, double y) {
  // Text nodes are drawn in opaque black.
  return core::Node{core::TextNode{std::move(runs), x, y, {0, 0, 0, 255}}};
}

core::Node rect_node(double x, double y, double w, double h, core::Color fill) {
  core::PathNode node;
  // The rectangle is a move, three lines and a close, in scene coordinates.
  node.path = {PathSeg::move_to({x, y}), PathSeg::line_to({x + w, y}), PathSeg::line_to({x + w, y + h}),
               PathSeg::line_to({x, y + h}), PathSeg::close()};
  node.fill = fill;
  return core::Node{std::move(node)};
}

std::string to_pdf(const core::Scene& scene, bool tagged = false,
                   std::optional<std::string> title = std::nullopt,
                   std::optional<std::string> alt = std::nullopt) {
  return pdf::scene_to_pdf(scene, tagged, title, alt, 200.0);
}

// The decoded text of every Flate stream in the file, concatenated.
std::string inflated_streams(const std::string& file) {
  std::string out;
  size_t at = 0;
  // Treats the number after each "/Length " as the byte count of the data after the next
  // "stream\n", so it works only where every length is written directly and the keyword ends with
  // a single newline.
  while ((at = file.find("/Length ", at)) != std::string::npos) {
    const size_t len = std::stoul(file.substr(at + 8, 20));
    const size_t data = file.find("stream\n", at) + 7;
    // A stream counts as Flate only if /FlateDecode appears between its /Length key and the start
    // of its data.
    const bool flate = file.substr(at, data - at).find("/FlateDecode") != std::string::npos;
    std::string piece = file.substr(data, len);
    if (flate) {
      // The buffer allows 40 times the compressed size, at least 64 KiB; a stream that expands
      // more fails uncompress and throws.
      std::string plain(std::max<size_t>(len * 40, 1 << 16), '\0');
      uLongf plain_len = plain.size();
      if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &plain_len,
                     reinterpret_cast<const Bytef*>(piece.data()), len) != Z_OK) {
        throw std::runtime_error("bad flate stream");
      }
      plain.resize(plain_len);
      piece = plain;
    }
    out += piece;
    out += "\n";
    // The search resumes after the stream's data, so bytes inside a stream are never read as a
    // key.
    at = data + len;
  }
  return out;
}

size_t count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  // Matches may overlap because each search starts one byte after the last match: "aa" occurs
  // twice in "aaa".
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// Runs a command-line PDF reader on the document; `args_after` follows the file name.
// Returns the exit status and the output.
std::pair<int, std::string> run_reader(const std::string& command, const std::string& pdf_bytes,
                                       const std::string& args_after = "") {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The test name and process id give each test and process its own folder, so runs at the same
  // time never share files.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("veltrano_pdf_" + std::string(test->name()) + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "doc.pdf";
  std::ofstream(path, std::ios::binary) << pdf_bytes;
  // The placeholder "OUT" becomes a quoted name prefix inside the temporary folder, for readers
  // that write image files.
  const std::string after = args_after == "OUT" ? "'" + (dir / "page").string() + "'" : args_after;
  // Paths are single-quoted for the shell, and stderr is merged so error text appears in assertion
  // messages.
  const std::string full = command + " '" + path.string() + "' " + after + " 2>&1";
  std::string output;
  int status = -1;
  if (FILE* pipe = popen(full.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    // pclose returns the wait status, so 0 means a normal exit with code 0; if popen fails the
    // status stays -1.
    status = pclose(pipe);
  }
  std::filesystem::remove_all(dir);
  return {status, output};
}

}  // namespace

TEST(PdfSyntax, NumbersAndStrings) {
  // Tiny values round to 0 at three decimals, 2.0005 rounds up to 2.001, large and infinite values
  // clamp to ±1000000000000, and NaN is written as 0.
  const std::vector<std::pair<double, std::string>> numbers = {
      {1.5, "1.5"}, {-0.25, "-0.25"}, {-0.0004, "0"}, {0.1 + 0.2, "0.3"}, {600, "600"},
      {2.0005, "2.001"}, {1e13, "1000000000000"}, {std::nan(""), "0"}, {-INFINITY, "-1000000000000"}};
  for (const auto& [v, text] : numbers) {
    std::string out;
    pdf::put_number(out, v);
    EXPECT_EQ(out, text) << v;
  }
  // ASCII text is written as a literal with parentheses and backslashes escaped; any non-ASCII
  // text becomes hex UTF-16BE with a leading byte order mark, a four-byte character becomes a
  // surrogate pair, and an invalid byte becomes U+FFFD.
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"a (b) \\", "(a \\(b\\) \\\\)"}, {"é", "<FEFF00E9>"}, {"\xF0\x9F\x98\x80", "<FEFFD83DDE00>"},
      {"\xFF", "<FEFFFFFD>"}};
  for (const auto& [in, text] : strings) {
    std::string out;
    pdf::put_text_string(out, in);
    EXPECT_EQ(out, text);
  }
  // The control character is dropped while the five XML specials are escaped.
  EXPECT_EQ(pdf::xml_escape("a<b>&\"'\x01"), "a&lt;b&gt;&amp;&quot;&apos;");
  std::string name;
  // The space, '#' and '(' become #XX hex escapes, while letters stay as they are.
  pdf::put_name(name, "A b#(");
  EXPECT_EQ(name, "/A#20b#23#28");
}

TEST(PdfPath, FollowsPathBuilderRules) {
  // The two moves collapse into the last one, the second close is dropped, and the line after the
  // close opens a new subpath with an implied move to (2, 2).
  const auto path = pdf::to_pdf_path(std::vector<PathSeg>{
      PathSeg::move_to({1, 1}), PathSeg::move_to({2, 2}), PathSeg::line_to({3, 2}),
      PathSeg::close(), PathSeg::close(), PathSeg::line_to({5, 5}),
      PathSeg::quad_to({6, 6}, {7, 5})});
  ASSERT_TRUE(path);
  using K = core::SegKind;
  std::vector<K> kinds;
  for (const auto& e : path->elems) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<K>{K::MoveTo, K::LineTo, K::Close, K::MoveTo, K::LineTo, K::QuadTo}));
  EXPECT_EQ(path->elems[0].pts[0], (std::array<float, 2>{2, 2}));
  // The line after the close starts at the closed subpath's start.
  EXPECT_EQ(path->elems[3].pts[0], (std::array<float, 2>{2, 2}));
}

TEST(PdfPath, DegenerateInputGivesNothing) {
  const double nan = std::nan("");
  // None of these draws anything: an empty path, moves only, a NaN coordinate, or a value too
  // large for a float.
  const std::vector<std::vector<PathSeg>> cases = {
      {},
      {PathSeg::move_to({1, 1})},
      {PathSeg::move_to({1, 1}), PathSeg::move_to({2, 2})},
      {PathSeg::move_to({1, 1}), PathSeg::line_to({nan, 2})},
      {PathSeg::move_to({1, 1}), PathSeg::line_to({1e300, 2})},  // not finite in single precision
  };
  for (const auto& segs : cases) EXPECT_FALSE(pdf::to_pdf_path(segs)) << segs.size();
}

TEST(PdfStroke, CarriesStyleAndDash) {
  // An alpha of 51 of 255 gives opacity 0.2, and the miter limit comes out as 4 because the input
  // sets none.
  core::Stroke s{{10, 20, 30, 51}, 2.5, std::vector<float>{3, 1.5f}, core::LineCap::Square,
                 core::LineJoin::Bevel};
  const pdf::Stroke out = pdf::to_pdf_stroke(s);
  EXPECT_EQ(out.color, (pdf::Rgb8{10, 20, 30}));
  EXPECT_FLOAT_EQ(out.opacity, 0.2f);
  EXPECT_FLOAT_EQ(out.width, 2.5f);
  EXPECT_FLOAT_EQ(out.miter_limit, 4.0f);
  EXPECT_EQ(out.cap, core::LineCap::Square);
  EXPECT_EQ(out.join, core::LineJoin::Bevel);
  ASSERT_TRUE(out.dash);
  EXPECT_EQ(out.dash->array, (std::vector<float>{3, 1.5f}));
  EXPECT_EQ(out.dash->offset, 0.0f);
}

TEST(GlyphRecords, OffsetsAreRelativeToThePenAndRangesFollowClusters) {
  core::GlyphRun run;
  run.text = "ffib";
  run.size = 20;
  // A ligature for "ffi" then "b" with a GPOS shift of 2 pt.
  run.glyphs = {{0, 0, 10, 0, 7}, {12, 4, 10, 3, 8}};
  const auto records = pdf::glyph_records(run);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].text_start, 0u);
  EXPECT_EQ(records[0].text_end, 3u);
  EXPECT_EQ(records[1].text_start, 3u);
  EXPECT_EQ(records[1].text_end, 4u);
  EXPECT_FLOAT_EQ(records[0].x_offset, 0);
  EXPECT_FLOAT_EQ(records[1].x_offset, 0.1f);  // (12 - 10) / 20
  EXPECT_FLOAT_EQ(records[1].x_advance, 0.5f);
  EXPECT_FLOAT_EQ(records[1].y_offset, -0.2f);
  EXPECT_FLOAT_EQ(records[1].y_advance, 0);
}

TEST(GlyphRecords, LaterRunCarriesEarlierAdvanceInItsOffset) {
  core::GlyphRun second;
  second.text = "x";
  second.size = 10;
  // The offset is measured from this run's own pen start, so the first run's 25 pt shows up as 25
  // / 10 = 2.5 em.
  second.glyphs = {{25, 0, 6, 0, 3}};  // the first run advanced 25 pt
  EXPECT_FLOAT_EQ(pdf::glyph_records(second)[0].x_offset, 2.5f);
}

TEST(GlyphRecords, RightToLeftClustersKeepTheirOwnText) {
  core::GlyphRun run;
  run.text = "abcd";
  run.size = 10;
  // Visual order of "a", "bc" (two glyphs, no font to pair them with characters) and "d".
  run.glyphs = {{0, 0, 5, 3, 1}, {5, 0, 0, 1, 2}, {5, 0, 5, 1, 3}, {10, 0, 5, 0, 4}};
  const auto records = pdf::glyph_records(run);
  // Each record's text ends at the next higher cluster in the run, or at the text's end; of the
  // two glyphs in cluster 1, the first gets the empty range 1..1 and the last gets 1..3.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{3, 4}, {1, 1}, {1, 3}, {0, 1}};
  ASSERT_EQ(records.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(records[i].text_start, expected[i].first) << i;
    EXPECT_EQ(records[i].text_end, expected[i].second) << i;
  }
}

TEST(RenderInto, RejectsPageSizesThatAreNotPositive) {
  // The message prints NaN as "NaN", −infinity as "-inf", and 1e300 in full digits rather than in
  // exponent form.
  const std::vector<std::tuple<double, double, std::string>> cases = {
      {0, 100, "figure size must be positive, got 0 x 100 pt"},
      {-2.5, 10, "figure size must be positive, got -2.5 x 10 pt"},
      {std::nan(""), 1e300, "figure size must be positive, got NaN x 1" + std::string(300, '0') + " pt"},
      {10, -INFINITY, "figure size must be positive, got 10 x -inf pt"},
  };
  for (const auto& [w, h, message] : cases) {
    core::Scene scene;
    scene.width = w;
    scene.height = h;
    try {
      to_pdf(scene);
      ADD_FAILURE() << message;
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
}

TEST(PdfDocument, MetadataOnlyWhenTagged) {
  core::Scene scene;
  scene.width = 50;
  scene.height = 40;
  scene.append(rect_node(5, 5, 10, 10, {255, 0, 0, 255}));
  // Without tagging, the title and alt text are ignored: no structure tree, metadata stream or
  // Info dictionary is written.
  const std::string plain = to_pdf(scene, false, "Title X", "ignored");
  EXPECT_EQ(plain.find("Title X"), std::string::npos);
  EXPECT_EQ(plain.find("/StructTreeRoot"), std::string::npos);
  EXPECT_EQ(plain.find("/Metadata"), std::string::npos);
  EXPECT_EQ(plain.find("/Info"), std::string::npos);

  const std::string tagged = to_pdf(scene, true, "Title X");
  EXPECT_NE(tagged.find("/Title (Title X)"), std::string::npos);
  EXPECT_NE(tagged.find("/Creator (veltrano)"), std::string::npos);
  EXPECT_NE(tagged.find("/Lang (en)"), std::string::npos);
  EXPECT_NE(tagged.find("/S /Figure"), std::string::npos);
  // Tagged output with no alt text given falls back to "figure".
  EXPECT_NE(tagged.find("/Alt (figure)"), std::string::npos);
  EXPECT_NE(tagged.find("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Title X<"), std::string::npos);
  // The page operators sit inside a marked-content sequence numbered 0, which is visible only
  // after inflating.
  EXPECT_NE(inflated_streams(tagged).find("/Figure << /MCID 0 >> BDC"), std::string::npos);
}

TEST(PdfDocument, GroupOpacityMakesIsolatedGroupOnlyBelowOne) {
  const auto render = [](float opacity) {
    core::Scene scene;
    scene.width = scene.height = 100;
    core::Group group;
    group.opacity = opacity;
    group.children.push_back(rect_node(10, 10, 50, 50, {255, 0, 0, 255}));
    group.children.push_back(rect_node(30, 30, 50, 50, {255, 0, 0, 255}));
    scene.append(core::Node{std::move(group)});
    return to_pdf(scene);
  };
  const std::string half = render(0.5f);
  // An opacity of 0.5 puts both rectangles into one isolated transparency group painted at 0.5
  // alpha for fill and stroke, so their overlap is not darkened twice.
  EXPECT_EQ(count(half, "/S /Transparency /I true"), 1u);
  EXPECT_NE(half.find("/ca 0.5 /CA 0.5"), std::string::npos);
  for (const float opaque : {1.0f, 2.0f, NAN}) {
    const std::string doc = render(opaque);
    EXPECT_EQ(doc.find("/I true"), std::string::npos);
    EXPECT_EQ(doc.find("/ca 0.5"), std::string::npos);
    // An opacity of 1, one above 1 and NaN all count as opaque: there is no group and both
    // rectangles are drawn directly, each seen as either an " re" operator or a path ending in a
    // fill line.
    EXPECT_EQ(count(inflated_streams(doc), " re") + count(inflated_streams(doc), "\nf\n"), 2u);
  }
  // Below 0 the opacity is clamped to 0, as the other writers clamp it: the group is hidden.
  for (const float hidden : {-1.0f, 0.0f}) {
    const std::string doc = render(hidden);
    EXPECT_EQ(count(doc, "/S /Transparency /I true"), 1u);
    // The trailing space makes sure the alpha is exactly 0 and not a longer number such as 0.5.
    EXPECT_NE(doc.find("/ca 0 /CA 0 "), std::string::npos);
  }
}

TEST(PdfDocument, LoneMoveDrawsNothingAndDoesNotClip) {
  core::Scene scene;
  scene.width = scene.height = 100;
  core::PathNode lone;
  lone.path = {PathSeg::move_to({5, 5})};
  lone.fill = core::Color{0, 0, 0, 255};
  scene.append(core::Node{lone});
  core::Group group;
  group.clip = core::ClipPath{{PathSeg::move_to({5, 5})}, core::FillRule::NonZero};
  group.children.push_back(rect_node(0, 0, 10, 10, {0, 255, 0, 255}));
  scene.append(core::Node{std::move(group)});
  const std::string content = inflated_streams(to_pdf(scene));
  // A lone move is neither painted nor used as a clip, so there is no W operator and only the
  // green square's move appears; the group's child is drawn unclipped.
  EXPECT_EQ(content.find(" W"), std::string::npos);
  EXPECT_EQ(count(content, " m\n"), 1u);  // only the green square
  EXPECT_NE(content.find("0 1 0 rg"), std::string::npos);
}

TEST(PdfDocument, UniformMarkersShareOneForm) {
  core::Scene scene;
  scene.width = scene.height = 100;
  core::MarkersNode markers;
  markers.marker = {PathSeg::move_to({-2, -2}), PathSeg::line_to({2, -2}), PathSeg::line_to({2, 2}),
                    PathSeg::close()};
  // 500 markers 0.2 pt apart with one fill share a single form XObject drawn 500 times.
  for (int i = 0; i < 500; ++i) markers.positions.push_back({i * 0.2, 50});
  markers.fill = core::Color{0, 0, 255, 255};
  scene.append(core::Node{markers});
  std::string doc = to_pdf(scene);
  EXPECT_EQ(count(doc, "/Subtype /Form"), 1u);
  EXPECT_EQ(count(inflated_streams(doc), " Do"), 500u);

  // With 300 per-marker colors for 500 positions, no form is used and each colored marker is
  // filled inline, so only 300 fills appear.
  markers.colors = std::vector<core::Color>(300, core::Color{255, 0, 0, 128});
  core::Scene colored;
  colored.width = colored.height = 100;
  colored.append(core::Node{markers});
  doc = to_pdf(colored);
  EXPECT_EQ(count(doc, "/Subtype /Form"), 0u);
  EXPECT_EQ(count(inflated_streams(doc), "\nf\n"), 300u);
}

TEST(PdfDocument, ImagesWithBadSizesAreLeftOut) {
  core::Scene scene;
  scene.width = scene.height = 100;
  const auto add = [&](uint32_t w, uint32_t h, size_t bytes, double extent) {
    core::ImageNode node;
    // Every byte is 200, so each pixel has alpha 200.
    node.image.rgba = std::make_shared<std::vector<uint8_t>>(bytes, 200);
    node.image.width = w;
    node.image.height = h;
    node.x0 = node.y0 = 10;
    node.x1 = node.y1 = 10 + extent;
    scene.append(core::Node{node});
  };
  add(0, 5, 0, 20);         // empty grid
  // A 4 × 4 image needs 64 bytes, but only 10 are given.
  add(4, 4, 10, 20);        // buffer shorter than stated
  add(2, 2, 16, 0);         // empty rectangle
  add(2, 2, 16, NAN);       // undefined rectangle
  const std::string empty = to_pdf(scene);
  EXPECT_EQ(empty.find("/Subtype /Image"), std::string::npos);
  add(2, 2, 16, 20);  // alpha 200: needs a soft mask
  const std::string one = to_pdf(scene);
  // The one usable image gives two image objects, the colors and a soft mask for its alpha of 200.
  EXPECT_EQ(count(one, "/Subtype /Image"), 2u);
  EXPECT_EQ(count(one, "/SMask"), 1u);
  EXPECT_EQ(run_reader("qpdf --check", one).first, 0);
}

TEST(PdfText, ExtractableTextInTrueTypeAndCffFonts) {
  const auto sans = read_font("LiberationSans-Regular.ttf");
  const auto math = read_font("FiraMath-Regular.otf");
  core::Scene scene;
  scene.width = 300;
  scene.height = 100;
  auto first = shape(sans, "Office AV", 14);
  auto second = shape(math, "x+y", 14);
  float total = 0;
  for (const auto& g : first.glyphs) total += g.advance;
  // The second run's glyphs are shifted by the first run's total advance, so both runs form one
  // line and the reader extracts "Office AVx+y" without a gap.
  for (auto& g : second.glyphs) g.x += total;
  scene.append(text_node({first, second}, 20, 40));
  scene.append(text_node({shape(sans, "Second line", 10)}, 20, 80));
  const std::string doc = to_pdf(scene, true, "text");
  // FontFile2 and FontFile3 show that a TrueType face and a CFF-based face are both embedded.
  EXPECT_EQ(count(doc, "/Subtype /Type0"), 2u);  // one font object per face, however many runs
  EXPECT_NE(doc.find("/FontFile2"), std::string::npos);
  EXPECT_NE(doc.find("/FontFile3"), std::string::npos);
  const auto [status, text] = run_reader("pdftotext", doc, "-");
  ASSERT_EQ(status, 0) << text;
  EXPECT_NE(text.find("Office AVx+y"), std::string::npos) << text;
  EXPECT_NE(text.find("Second line"), std::string::npos) << text;
  // "OUT" has the reader rasterize at 30 dpi into the temporary folder; exit status 0 means the
  // pages could be drawn.
  EXPECT_EQ(run_reader("pdftoppm -r 30 -png", doc, "OUT").first, 0);
}

TEST(PdfText, ThousandsOfGlyphsAndOddRunsStayValid) {
  const auto stix = read_font("STIXTwoMath-Regular.ttf");
  core::GlyphRun all;
  all.font = {stix, 0};
  all.size = 4;
  all.text = "x";
  for (uint32_t g = 0; g < 70000; g += 7) {
    // That is 10,000 glyphs with ids 0, 7, 14…; the 16-bit cast wraps the ids past 65,535, and x
    // repeats every 700 ids.
    all.glyphs.push_back({static_cast<float>(g % 700) * 0.4f, 0, 0.4f, 0, static_cast<uint16_t>(g)});
  }
  // A run with no glyphs, a run with a NaN position and a run shaped at size 0 must still give a
  // file that passes both readers.
  core::GlyphRun empty{{}, "", {stix, 0}, 12};
  core::GlyphRun nan_run = shape(stix, "ab", 12);
  nan_run.glyphs[0].x = NAN;
  core::GlyphRun zero_size = shape(stix, "cd", 0);
  core::Scene scene;
  scene.width = scene.height = 300;
  scene.append(text_node({all, empty, nan_run, zero_size}, 10, 10));
  const std::string doc = to_pdf(scene);
  EXPECT_EQ(run_reader("qpdf --check", doc).first, 0);
  EXPECT_EQ(run_reader("pdftoppm -r 20 -png", doc, "OUT").first, 0);
}

TEST(PdfText, UnusableFontIsAnInternalError) {
  // 100 bytes of 7 cannot be read as a font, and the writer reports this as an InternalError
  // rather than a user error.
  core::GlyphRun run{{{0, 0, 5, 0, 1}}, "a", {std::make_shared<std::vector<uint8_t>>(100, 7), 0}, 10};
  core::Scene scene;
  scene.width = scene.height = 10;
  scene.append(text_node({run}, 0, 0));
  EXPECT_THROW(to_pdf(scene), InternalError);
}

TEST(PdfDocument, ImagesAreResampledAndCapped) {
  core::Scene scene;
  scene.width = scene.height = 100;
  core::ImageNode node;
  node.image.rgba = std::make_shared<std::vector<uint8_t>>(2 * 2 * 4, 255);
  node.image.width = node.image.height = 2;
  // 10000 pt is about 138.9 inches, or 27,778 pixels at 200 dpi; the output is capped at 4000
  // pixels a side.
  node.x1 = node.y1 = 10000;  // 10000 pt at 200 dpi would be 27778 pixels a side
  scene.append(core::Node{node});
  // 36 pt is half an inch, so the 2 × 2 source is resampled to 100 pixels a side at 200 dpi.
  node.x1 = node.y1 = 36;  // half an inch: 100 pixels a side at 200 dpi
  scene.append(core::Node{node});
  const std::string doc = to_pdf(scene);
  EXPECT_NE(doc.find("/Width 4000 /Height 4000"), std::string::npos);
  EXPECT_NE(doc.find("/Width 100 /Height 100"), std::string::npos);
  EXPECT_EQ(doc.find("/SMask"), std::string::npos);  // opaque pixels need no mask
}
