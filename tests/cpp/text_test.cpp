/*
 * Exercises the text layer against the built-in fonts. It covers UTF-8 decoding and encoding, a
 * face's character coverage, HarfBuzz shaping into glyph runs, fallback splitting across a face
 * chain, vertical metrics with their fallback rules and cache, concurrent shaping while the
 * sans-serif preference changes, glyph clusters and XML escaping. Glyph ids, coverage and metric
 * values hold for these faces only. patched alters copies of a face to reach the metric fallbacks.
 * ShapedSummary reduces a shaping call to comparable values so results from threads can be checked
 * against serial ones.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <tuple>

#include "core/error.hpp"
#include "fonts/builtin.hpp"
#include "fonts/harfbuzz.hpp"
#include "fonts/resolution.hpp"
#include "text/clusters.hpp"
#include "text/coverage.hpp"
#include "text/shape.hpp"
#include "text/unicode.hpp"
#include "text/vmetrics.hpp"
#include "text/xml_escape.hpp"

using namespace veltrano;
using namespace veltrano::text;
using core::FontData;

namespace {

const FontData& liberation() {
  // Built once on first use; tests compare buffers by pointer, so every call must return this same
  // FontData.
  static const FontData font = fonts::builtin_body_face({});
  return font;
}

const FontData& fira() { return fonts::fira_math_font(); }

uint16_t nominal_glyph(const FontData& font, char32_t c) {
  // Glyph the face's cmap gives c; it stays 0 when the face has none.
  const fonts::HbFont hb = fonts::open_font(font);
  hb_codepoint_t glyph = 0;
  hb_font_get_nominal_glyph(hb.get(), c, &glyph);
  return static_cast<uint16_t>(glyph);
}

// A copy of a font with some big-endian 16-bit fields of one table overwritten.
FontData patched(const FontData& font, const char* tag,
                 std::initializer_list<std::pair<size_t, uint16_t>> fields) {
  // The copy is edited, and the original buffer stays shared and untouched.
  std::vector<uint8_t> bytes = *font.bytes;
  const fonts::BigEndian file{bytes};
  // The sfnt table directory holds numTables at offset 4 and 16-byte records from offset 12, each
  // with the tag first and the table offset at +8. Each field is written big-endian at table start
  // + offset. An absent tag leaves the copy unchanged.
  for (size_t i = 0; i < file.u16(4); ++i) {
    const size_t record = 12 + 16 * i;
    if (std::memcmp(&bytes[record], tag, 4) != 0) continue;
    const size_t table = file.u32(record + 8);
    for (const auto& [offset, value] : fields) {
      bytes[table + offset] = static_cast<uint8_t>(value >> 8);
      bytes[table + offset + 1] = static_cast<uint8_t>(value & 0xFF);
    }
  }
  return {std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), 0};
}

std::string utf8(std::u32string_view text) {
  std::string out;
  // Lets test literals be written as code points and turned into the UTF-8 the API takes.
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

}  // namespace

struct Utf8Case {
  std::string_view bytes;
  std::u32string code_points;
};

// Every malformed byte decodes alone as U+FFFD: truncated sequences, stray continuation bytes,
// overlong forms, surrogates and values past U+10FFFF.
TEST(Utf8, DecodesWellFormedTextAndReplacesEachMalformedByte) {
  // The last case shows that a well-formed noncharacter, U+FFFE, decodes as itself.
  const Utf8Case cases[] = {
      {"a\xC3\xA9\xF0\x9D\x91\xA5", {U'a', 0xE9, 0x1D465}},
      {"\xC3", {0xFFFD}},
      {"\xE2\x82", {0xFFFD, 0xFFFD}},
      {"\x80x", {0xFFFD, U'x'}},
      {"\xC0\x80", {0xFFFD, 0xFFFD}},
      {"\xE0\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"\xF8\x88\x80\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"\xEF\xBF\xBE", {0xFFFE}},
  };
  for (const auto& [bytes, code_points] : cases) {
    // PrintToString shows the raw bytes escaped in the failure message.
    EXPECT_EQ(decode_utf8(bytes), code_points) << testing::PrintToString(std::string(bytes));
  }
}

TEST(Utf8, EncodingRoundTripsEveryPlane) {
  // Each side of every UTF-8 length boundary (0x7F/0x80, 0x7FF/0x800) and the last code point,
  // 0x10FFFF, must survive encode then decode.
  const std::u32string text = {U'x', 0x7F, 0x80, 0x3B1, 0x7FF, 0x800, 0xFFFD, 0x10000, 0x10FFFF};
  EXPECT_EQ(encode_utf8(U"\u03B1x"), "\xCE\xB1x");
  EXPECT_EQ(decode_utf8(encode_utf8(text)), text);
}

TEST(Unicode, DecodesAndReplacesMalformedBytes) {
  // The fourth character starts at byte 6, after 1 + 2 + 3 bytes. The trailing stray byte and the
  // truncated two-byte tail give three replacements, one per byte.
  const std::string text = "a\xC3\xA9\xE2\x87\x92\xF0\x9D\x90\x80\xFF\xE2\x87";
  std::vector<CharAt> chars;
  for_each_char(text, [&](CharAt c) { chars.push_back(c); });
  ASSERT_EQ(chars.size(), 7u);
  EXPECT_EQ(chars[1].code, U'\u00E9');
  EXPECT_EQ(chars[2].code, U'\u21D2');
  EXPECT_EQ(chars[3].code, U'\U0001D400');
  EXPECT_EQ(chars[3].offset, 6u);
  for (size_t i = 4; i < 7; ++i) EXPECT_EQ(chars[i].code, 0xFFFDu);
  // The first 10 bytes are the four well-formed characters, so append_utf8 reproduces them byte
  // for byte.
  EXPECT_EQ(utf8(U"a\u00E9\u21D2\U0001D400"), text.substr(0, 10));
}

TEST(Unicode, NeutralCharacters) {
  // Controls and the space family (including no-break and ideographic space) are neutral. Coverage
  // checks and fallback splitting skip them, as later tests show.
  for (char32_t c : {0x0u, 0x9u, 0x20u, 0x7Fu, 0x85u, 0xA0u, 0x2009u, 0x3000u}) {
    EXPECT_TRUE(is_neutral(c)) << uint32_t{c};
  }
  for (char32_t c : {0x21u, 0xA1u, 0x200Bu, 0xFFFFu}) EXPECT_FALSE(is_neutral(c)) << uint32_t{c};
}

TEST(Coverage, ReadsFormat4AndFormat12Subtables) {
  const Coverage stix(fonts::stix_math_font());
  // U+1D400 lies outside the BMP, so finding it needs the format 12 subtable.
  EXPECT_TRUE(stix.covers(U'A'));
  EXPECT_TRUE(stix.covers(U'\U0001D400'));  // only in the format 12 subtable
  EXPECT_FALSE(stix.covers(U'\u0378'));
  const Coverage body(liberation());
  // The body face has U+2192 but not U+21D2, which the fallback tests rely on.
  EXPECT_TRUE(body.covers(U'\u2192'));
  EXPECT_FALSE(body.covers(U'\u21D2'));
  EXPECT_FALSE(body.covers(U'\U0001D400'));
}

TEST(Coverage, MissingGlyphsOnceEachSkippingNeutral) {
  // Each missing character is reported once in first-seen order. Space, tab and no-break space are
  // skipped.
  const auto missing = missing_glyphs(liberation(), utf8(U"A\u21D2 \t\u0378\u21D2\u0378\u00A0"));
  EXPECT_EQ(missing, (std::vector<char32_t>{U'\u21D2', U'\u0378'}));
}

TEST(Coverage, UnparsableFontCoversNothing) {
  // 64 zero bytes do not parse. Coverage then reports every distinct non-neutral character as
  // missing ("ab a" gives a, b), while shaping and metrics throw InternalError.
  const FontData junk{std::make_shared<const std::vector<uint8_t>>(64, uint8_t{0}), 0};
  EXPECT_EQ(missing_glyphs(junk, "ab a"), (std::vector<char32_t>{U'a', U'b'}));
  EXPECT_THROW(shape_text(junk, "a", 12), InternalError);
  EXPECT_THROW(font_vmetrics(junk, 12), InternalError);
}

TEST(Shape, GlyphsAndPenPositions) {
  const auto run = shape_text(liberation(), "Hi!", 20);
  ASSERT_EQ(run.glyphs.size(), 3u);
  EXPECT_EQ(run.text, "Hi!");
  EXPECT_EQ(run.font.bytes, liberation().bytes);
  EXPECT_EQ(run.size, 20.0f);
  float pen = 0;
  // Each glyph's cluster is its byte index and its x is the sum of earlier advances, so the final
  // pen equals total_advance.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(run.glyphs[i].cluster, i);
    EXPECT_EQ(run.glyphs[i].glyph_id, nominal_glyph(liberation(), U"Hi!"[i]));
    EXPECT_EQ(run.glyphs[i].x, pen);
    EXPECT_EQ(run.glyphs[i].y, 0.0f);
    pen += run.glyphs[i].advance;
  }
  EXPECT_EQ(total_advance(run), pen);
}

TEST(Shape, ClustersAreByteOffsets) {
  const auto run = shape_text(liberation(), "\u00E9a", 10);
  ASSERT_EQ(run.glyphs.size(), 2u);
  // Clusters count bytes: U+00E9 takes two, so "a" has cluster 2.
  EXPECT_EQ(run.glyphs[1].cluster, 2u);
}

TEST(Shape, EmptyTextAndZeroSize) {
  const auto empty = shape_text(liberation(), "", 12);
  EXPECT_TRUE(empty.glyphs.empty());
  // The empty run's total_advance has its sign bit set rather than being +0.
  EXPECT_TRUE(std::signbit(total_advance(empty)));
  // At size 0 every glyph sits at x 0 with zero advance, kerning included.
  for (const auto& glyph : shape_text(liberation(), "AVA", 0).glyphs) {
    EXPECT_EQ(glyph.x, 0.0f);
    EXPECT_EQ(glyph.advance, 0.0f);
  }
}

TEST(Fallback, ArrowTakenFromFallbackBetweenPrimaryRuns) {
  const std::vector<FontData> chain{fira()};
  // The body face lacks U+21D2, so the text splits into three runs around it. Pen positions
  // continue across runs, so "B" starts at the sum of the first two runs' advances. A non-zero
  // glyph id shows the fallback face really has the glyph.
  const auto runs = shape_with_fallback(liberation(), chain, "A\u21D2B", 12);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "A");
  EXPECT_EQ(runs[1].text, "\u21D2");
  EXPECT_EQ(runs[2].text, "B");
  EXPECT_EQ(runs[0].font.bytes, liberation().bytes);
  EXPECT_EQ(runs[1].font.bytes, fira().bytes);
  EXPECT_EQ(runs[2].font.bytes, liberation().bytes);
  EXPECT_NE(runs[1].glyphs[0].glyph_id, 0);
  EXPECT_EQ(runs[2].glyphs[0].x, total_advance(runs[0]) + total_advance(runs[1]));
}

struct SplitCase {
  const char* name;
  std::u32string text;
  std::vector<std::u32string> runs;
};

class FallbackSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(FallbackSplit, RunsFollowCoverage) {
  const std::vector<FontData> chain{fira()};
  const auto runs = shape_with_fallback(liberation(), chain, utf8(GetParam().text), 10);
  std::vector<std::string> texts;
  for (const auto& run : runs) texts.push_back(run.text);
  std::vector<std::string> expected;
  for (const auto& run : GetParam().runs) expected.push_back(utf8(run));
  EXPECT_EQ(texts, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FallbackSplit,
    testing::Values(SplitCase{"LeadingSpaceStaysPrimary", U" \u21D2", {U" ", U"\u21D2"}},
                    SplitCase{"SpacesInsideFallbackRun", U"\u21D2 \u21D2x", {U"\u21D2 \u21D2", U"x"}},
                    SplitCase{"UncoveredStaysPrimary", U"A\u0378B", {U"A\u0378B"}},
                    SplitCase{"AllCoveredIsOneRun", U"Hello", {U"Hello"}},
                    SplitCase{"OnlyNeutral", U" \t ", {U" \t "}},
                    SplitCase{"Empty", U"", {U""}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(VMetrics, HheaValuesForLiberationSans) {
  // At size 2048 these values equal this face's font units. Descender and underline come back
  // positive and the strikeout position negative (-530), so distances below the baseline are
  // positive.
  const auto m = font_vmetrics(liberation(), 2048);
  // hhea 1854 / -434 / 67, post -217 / 150, OS/2 strikeout 530 / 102 (read with fontTools)
  EXPECT_FLOAT_EQ(m[0], 1854);
  EXPECT_FLOAT_EQ(m[1], 434);
  EXPECT_FLOAT_EQ(m[2], 67);
  EXPECT_GT(m[3], 0);
  EXPECT_LT(m[5], 0);
  EXPECT_FLOAT_EQ(m[5], -530);
  EXPECT_FLOAT_EQ(m[6], 102);
}

TEST(VMetrics, FallbackRulesForZeroHheaAndTypoFlag) {
  // hhea ascender and descender zeroed: the OS/2 typographic values take their place.
  const auto zeroed = font_vmetrics(patched(liberation(), "hhea", {{4, 0}, {6, 0}}), 2048);
  // 1491 and 431 are the typographic ascender and descender, the descender made positive.
  EXPECT_FLOAT_EQ(zeroed[0], 1491);
  EXPECT_FLOAT_EQ(zeroed[1], 431);
  // ... and with the typographic values zeroed too, the Windows metrics.
  const auto windows = font_vmetrics(
      patched(liberation(), "OS/2", {{68, 0}, {70, 0}}), 2048);
  // Zeroing only the typographic values changes nothing while hhea is set.
  EXPECT_FLOAT_EQ(windows[0], 1854);  // hhea still set
  const auto both = patched(patched(liberation(), "hhea", {{4, 0}, {6, 0}}), "OS/2",
                            {{68, 0}, {70, 0}});
  const auto win = font_vmetrics(both, 2048);
  EXPECT_FLOAT_EQ(win[0], 1854);  // usWinAscent
  EXPECT_FLOAT_EQ(win[1], 434);   // usWinDescent
  // USE_TYPO_METRICS makes the typographic values win.
  const auto typo = font_vmetrics(patched(liberation(), "OS/2", {{62, 0x0080}}), 2048);
  EXPECT_FLOAT_EQ(typo[0], 1491);
  EXPECT_FLOAT_EQ(typo[2], 307);
}

TEST(VMetrics, CacheIsEmptiedAfter64Buffers) {
  // Other tests may have filled part of the cache: add fresh buffers until it is full.
  std::vector<FontData> copies;
  // Each builtin_body_face call makes a new buffer and so a new cache entry. The loop is capped at
  // 128 in case the size never reaches 64.
  for (int i = 0; i < 128 && raw_vmetrics_cache_size() < 64; ++i) {
    copies.push_back(fonts::builtin_body_face({}));
    font_vmetrics(copies.back(), 10);
  }
  ASSERT_EQ(raw_vmetrics_cache_size(), 64u);
  font_vmetrics(copies.back(), 10);  // present: nothing is dropped
  EXPECT_EQ(raw_vmetrics_cache_size(), 64u);
  // A 65th distinct buffer empties the cache and stores only itself, leaving 1.
  font_vmetrics(fonts::builtin_body_face({}), 10);
  EXPECT_EQ(raw_vmetrics_cache_size(), 1u);
}

namespace {

// What a call gave, reduced to what a caller sees: glyphs, positions and the face used (a
// re-resolved face may come in a new buffer, so its size and index stand for it).
struct ShapedSummary {
  // Each tuple holds the glyph id, x, advance and cluster. The defaulted == compares every field
  // exactly.
  std::vector<std::tuple<uint16_t, float, float, uint32_t>> glyphs;
  std::vector<std::pair<size_t, uint32_t>> faces;
  std::array<float, 7> vmetrics{};
  friend bool operator==(const ShapedSummary&, const ShapedSummary&) = default;
};

ShapedSummary shape_and_measure() {
  ShapedSummary out;
  // Resolves the body face and fallback list at call time, so the result depends on the
  // set_sans_serif preference in force then.
  const auto body = fonts::font_for_kind("body");
  for (const auto& run : shape_with_fallback(body, fonts::fallback_faces(), "x\u21D2y", 12)) {
    out.faces.emplace_back(run.font.bytes->size(), run.font.index);
    for (const auto& g : run.glyphs) out.glyphs.emplace_back(g.glyph_id, g.x, g.advance, g.cluster);
  }
  out.vmetrics = font_vmetrics(body, 12);
  return out;
}

}  // namespace

TEST(Concurrency, ShapingMeasuringAndSwitchingFacesAtOnce) {
  const float expected = total_advance(shape_text(liberation(), "Thread safe \u21D2", 12));
  // What a serial run gives under each of the two preference lists the threads switch between.
  fonts::set_sans_serif({"No Such"});
  const ShapedSummary fallback_body = shape_and_measure();
  fonts::set_sans_serif({});
  const ShapedSummary default_body = shape_and_measure();
  ASSERT_FALSE(default_body.glyphs.empty());

  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, expected, &wrong, &fallback_body, &default_body] {
      for (int i = 0; i < 30; ++i) {
        // Only thread 0 writes the preference, flipping it every round while the other seven shape
        // and measure.
        if (t == 0) fonts::set_sans_serif(i % 2 ? std::vector<std::string>{"No Such"}
                                                : std::vector<std::string>{});
        if (total_advance(shape_text(liberation(), "Thread safe \u21D2", 12)) != expected) ++wrong;
        const ShapedSummary got = shape_and_measure();
        if (got != default_body && got != fallback_body) ++wrong;
        // New buffers every round keep the cache clearing itself.
        font_vmetrics(fonts::builtin_body_face({true, true}), 10);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // Restores the default preference for later tests.
  fonts::set_sans_serif({});
}

TEST(GlyphClusters, FollowTheGlyphsInEitherDirection) {
  struct Case {
    std::string text;
    bool one_per_character;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // text range of each cluster, run order
  };
  const std::vector<Case> cases = {
      {"ab", true, {{0, 1}, {1, 2}}},
      // A base and its combining acute share one cluster of two glyphs.
      {"x\xCC\x81y", false, {{0, 3}, {3, 4}}},
      // Hebrew runs right to left: the last letter comes first.
      {"\xD7\xA9\xD7\x9C\xD7\x9D", false, {{4, 6}, {2, 4}, {0, 2}}},
  };
  for (const Case& c : cases) {
    const core::GlyphRun run = shape_text(liberation(), c.text, 10);
    EXPECT_EQ(one_glyph_per_character(run), c.one_per_character) << c.text;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    size_t glyphs = 0;
    for (const GlyphCluster& cluster : glyph_clusters(run)) {
      EXPECT_EQ(cluster.first, glyphs) << c.text;
      glyphs += cluster.count;
      ranges.emplace_back(cluster.text_start, cluster.text_end);
    }
    // Together the clusters cover every glyph exactly once.
    EXPECT_EQ(glyphs, run.glyphs.size()) << c.text;
    EXPECT_EQ(ranges, c.ranges) << c.text;
  }
}

namespace {

std::string escaped(std::string_view s, text::Apostrophe apostrophe = text::Apostrophe::AsIs) {
  std::string out;
  text::append_xml_escaped(out, s, apostrophe);
  return out;
}

}  // namespace

TEST(XmlEscaped, KeepsDocumentsWellFormed) {
  // <, &, " and > become entities. The apostrophe stays as is unless Entity is asked for.
  // Multi-byte UTF-8 passes through unchanged.
  EXPECT_EQ(escaped("a < b & \"c\" > d's"), "a &lt; b &amp; &quot;c&quot; &gt; d's");
  EXPECT_EQ(escaped("d's", text::Apostrophe::Entity), "d&apos;s");
  EXPECT_EQ(escaped("\xCE\xB1\xE2\x82\xAC\xF0\x9F\x98\x80"), "\xCE\xB1\xE2\x82\xAC\xF0\x9F\x98\x80");
  // Controls other than tab and newline are dropped.
  EXPECT_EQ(escaped("tab\there\nnul\x01\x1f!"), "tab\there\nnul!");
  // Each malformed byte becomes U+FFFD (three bytes): one for the stray byte, two for the overlong
  // pair, three for the surrogate and two for the truncated tail.
  EXPECT_EQ(escaped("bad\xff|\xC0\xAF|\xED\xA0\x80|\xE2\x82"),
            "bad\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|"
            "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(escaped("\xEF\xBF\xBE\xEF\xBF\xBF"), "");  // U+FFFE and U+FFFF are not XML characters
}
