/*
 * Tests font handling: the embedded font bytes, built-in faces and whether their buffers are
 * shared or fresh, reading names and style from face bytes, CSS-style face matching, a font
 * database loaded from a private fontconfig file or from home font folders, family resolution with
 * a fallback to built-in Liberation Sans, the process-wide sans-serif and math fontset settings
 * and their caching, glyph outlines through HarfBuzz, and the HarfBuzz font cache. Tests that
 * change the global settings set them back to their defaults at the end, and one checks that
 * answers stay consistent while threads change and read the settings together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/error.hpp"
#include "fonts/builtin.hpp"
#include "fonts/css_match.hpp"
#include "fonts/embedded.hpp"
#include "fonts/font_cache.hpp"
#include "fonts/math_fonts.hpp"
#include "fonts/outline.hpp"
#include "fonts/resolution.hpp"

using namespace veltrano;
using namespace veltrano::fonts;

namespace {

// Reads a shipped font whole; if the file cannot be opened the result is empty, which callers
// check for.
std::vector<uint8_t> read_shipped(const std::string& name) {
  std::ifstream in(std::string(VELTRANO_TEST_FONT_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A face of family "F" with an empty PostScript name that differs only in weight, slant and
// stretch, for the matching table.
FaceInfo face(uint16_t weight, FontSlant slant = FontSlant::Normal, float stretch = 100) {
  return FaceInfo{{"F"}, "", weight, stretch, slant};
}

// Sets environment variables for one scope and puts the old values back.
class ScopedEnv {
 public:
  // Only the name pointers are kept, so the names must outlive the object, as string literals do;
  // each old value is saved before setenv overwrites it.
  ScopedEnv(std::initializer_list<std::pair<const char*, std::string>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      setenv(name, value.c_str(), 1);
    }
  }
  // Puts saved values back and unsets the variables that did not exist before.
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name, value->c_str(), 1); else unsetenv(name);
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Clears leftovers from an earlier run, then puts one real font under a file name unrelated to its
// family, plus a junk .ttf, into fonts/, so loaders must read family names from the bytes and skip
// what does not parse.
std::filesystem::path fresh_folder(const char* name) {
  const auto folder = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "fonts");
  std::filesystem::copy_file(std::string(VELTRANO_TEST_FONT_DIR) + "/DejaVuSans-MathSymbols.ttf",
                             folder / "fonts" / "renamed-face.ttf");
  // A file that is no font is skipped.
  std::ofstream(folder / "fonts" / "broken.ttf") << "not a font";
  return folder;
}

// best_css_match works on pointers; the returned index refers to faces.
std::optional<size_t> match(const std::vector<FaceInfo>& faces, StyleRequest request) {
  std::vector<const FaceInfo*> pointers;
  for (const FaceInfo& f : faces) pointers.push_back(&f);
  return best_css_match(pointers, request);
}

}  // namespace

TEST(EmbeddedFonts, AreTheShippedFiles) {
  const std::pair<EmbeddedFont, const char*> files[] = {
      {EmbeddedFont::LiberationSansRegular, "LiberationSans-Regular.ttf"},
      {EmbeddedFont::LiberationSansBoldItalic, "LiberationSans-BoldItalic.ttf"},
      {EmbeddedFont::FiraMath, "FiraMath-Regular.otf"},
      {EmbeddedFont::StixTwoMath, "STIXTwoMath-Regular.ttf"},
      {EmbeddedFont::DejaVuMathSymbols, "DejaVuSans-MathSymbols.ttf"},
  };
  for (const auto& [which, name] : files) {
    const auto embedded = embedded_font(which);
    const auto shipped = read_shipped(name);
    // An empty read fails here first, so a missing file is not mistaken for a match.
    ASSERT_FALSE(shipped.empty()) << name;
    EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), shipped.begin(), shipped.end()))
        << name;
  }
}

// Math font getters return one shared buffer on every call, while each builtin_body_face call
// returns a new buffer with the same contents; bytes compares pointers, *bytes compares contents.
TEST(BuiltinFonts, MathCellsShareOneBufferAndBodyCopiesAreFresh) {
  EXPECT_EQ(fira_math_font().bytes, fira_math_font().bytes);
  EXPECT_NE(stix_math_font().bytes, fira_math_font().bytes);
  const auto a = builtin_body_face({true, false});
  const auto b = builtin_body_face({true, false});
  EXPECT_NE(a.bytes, b.bytes);
  EXPECT_EQ(*a.bytes, *b.bytes);
}

// Every built-in body style must report Liberation Sans, weight 700 when bold and 400 otherwise,
// and italic slant when italic.
TEST(FaceInfo, ReadsNamesAndStyleOfBuiltinFaces) {
  for (const FaceStyle style : body_styles) {
    const auto info = describe_face(builtin_body_face(style));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->families.front(), "Liberation Sans");
    // The distribution build names its regular face plain "LiberationSans".
    EXPECT_EQ(info->postscript_name.rfind("LiberationSans", 0), 0u);
    EXPECT_EQ(info->weight, style.bold ? 700 : 400);
    EXPECT_EQ(info->slant, style.italic ? FontSlant::Italic : FontSlant::Normal);
  }
}

// Junk bytes, face index 1 of the Fira Math buffer and null bytes are all rejected.
TEST(FaceInfo, RejectsBytesThatAreNoFont) {
  const auto junk = std::make_shared<const std::vector<uint8_t>>(1000, uint8_t{7});
  EXPECT_FALSE(describe_face({junk, 0}));
  EXPECT_FALSE(describe_face({fira_math_font().bytes, 1}));
  EXPECT_FALSE(is_usable_face({nullptr, 0}));
}

struct CssCase {
  const char* name;
  std::vector<FaceInfo> faces;
  StyleRequest request;
  size_t expected;
};

class CssMatch : public testing::TestWithParam<CssCase> {};

TEST_P(CssMatch, PicksTheExpectedFace) {
  EXPECT_EQ(match(GetParam().faces, GetParam().request), GetParam().expected);
}

// Requests give weight, stretch and slant in that order; expected is the index of the chosen face,
// and each case is named after its name field.
INSTANTIATE_TEST_SUITE_P(
    Rules, CssMatch,
    testing::Values(
        // exact weight wins; ties go to the earliest face
        CssCase{"ExactWeightEarliestTie", {face(400), face(700), face(700)}, {700}, 1},
        // bold asked, only lighter faces: the heaviest of them
        CssCase{"BoldOnlyLighterTakesHeaviest", {face(300), face(500), face(400)}, {700}, 1},
        // bold asked: heavier beats lighter
        CssCase{"BoldPrefersHeavier", {face(600), face(900)}, {700}, 1},
        // regular asked: 500 before lighter faces, lighter before heavier
        CssCase{"RegularTakes500First", {face(300), face(500)}, {400}, 1},
        CssCase{"RegularPrefersLighterOverHeavier", {face(300), face(600)}, {400}, 0},
        // light asked: lighter first, then the nearest heavier
        CssCase{"LightTakesLighter", {face(200), face(400)}, {300}, 0},
        CssCase{"LightThenNearestHeavier", {face(500), face(400)}, {300}, 1},
        // italic falls back to oblique, then to normal
        CssCase{"ItalicFallsToOblique", {face(400), face(400, FontSlant::Oblique)}, {400, 100, FontSlant::Italic}, 1},
        CssCase{"ItalicFallsToNormal", {face(700), face(400)}, {400, 100, FontSlant::Italic}, 1},
        // an upright request prefers upright over a better weight in italic
        CssCase{"UprightBeatsBetterWeight", {face(400, FontSlant::Italic), face(700)}, {400}, 1},
        // stretch is decided before style and weight
        CssCase{"StretchBeforeStyle", {face(400, FontSlant::Normal, 75), face(700, FontSlant::Italic)},
                {700, 100, FontSlant::Italic}, 1},
        CssCase{"NarrowRequestPrefersNarrower", {face(400, FontSlant::Normal, 125), face(400, FontSlant::Normal, 75)},
                {400, 87.5f}, 1},
        CssCase{"WideRequestPrefersWider", {face(400, FontSlant::Normal, 75), face(400, FontSlant::Normal, 150)},
                {400, 112.5f}, 1}),
    [](const testing::TestParamInfo<CssCase>& info) { return std::string(info.param.name); });

// With no faces there is nothing to pick, so the result is nullopt.
TEST(CssMatch, NothingForNoFaces) { EXPECT_FALSE(match({}, {})); }

// The query finds the built-in family though it is written in lower case, and returns the bold
// italic face for weight 700 italic; an unknown family gives nullptr.
TEST(FontDatabase, BuiltinLiberationSansIsAlwaysFound) {
  const FaceRecord* record = font_db().query("liberation sans", {700, 100, FontSlant::Italic});
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->info.weight, 700);
  EXPECT_EQ(record->info.slant, FontSlant::Italic);
  EXPECT_EQ(font_db().query("No Such Family", {}), nullptr);
}

TEST(FontDatabase, ReadsTheFoldersOfAPrivateConfiguration) {
  const auto folder = fresh_folder("veltrano-fonts-config");
  const auto conf = folder / "fonts.conf";
  // A minimal fontconfig file naming the test folder as the only font directory and a cache
  // directory inside it.
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << (folder / "fonts").string()
                      << "</dir><cachedir>" << (folder / "cache").string()
                      << "</cachedir></fontconfig>\n";
  FontDatabase db;
  {
    // The variable is restored when this block ends, before the assertions, so a failing check
    // does not leave it set.
    const ScopedEnv env{{"FONTCONFIG_FILE", conf.string()}};
    load_host_fonts(db);
  }
  // Only the renamed DejaVu file loads; the junk file is skipped.
  ASSERT_EQ(db.faces().size(), 1u);
  const std::vector<std::string> wanted{"No Such Family", "DejaVu Sans"};
  // The first wanted family is unknown, so resolution moves on to DejaVu Sans, found under the
  // family read from the renamed file.
  const auto resolved = resolve_from_host(db, wanted, {false, true});
  EXPECT_EQ(resolved.family, "DejaVu Sans");
  EXPECT_EQ(resolved.postscript_name, "DejaVuSans");
  EXPECT_EQ(*resolved.font.bytes, read_shipped("DejaVuSans-MathSymbols.ttf"));
  std::filesystem::remove_all(folder);
}

TEST(FontDatabase, ScansFontFoldersWhenNoConfigurationCanBeRead) {
  const auto home = fresh_folder("veltrano-fonts-home");
  // With the fonts in ~/.fonts and FONTCONFIG_FILE naming a file that does not exist, loading must
  // still find that folder.
  std::filesystem::rename(home / "fonts", home / ".fonts");
  FontDatabase db;
  {
    const ScopedEnv env{{"FONTCONFIG_FILE", (home / "missing.conf").string()},
                        {"HOME", home.string()}};
    load_host_fonts(db);
  }
  // Other host fonts may be loaded as well, so only faces under the test folder are counted.
  const auto in_home = std::count_if(db.faces().begin(), db.faces().end(), [&](const FaceRecord& f) {
    return f.path.find((home / ".fonts").string()) == 0;
  });
  EXPECT_EQ(in_home, 1);
  std::filesystem::remove_all(home);
}

// An empty database resolves every body style to built-in Liberation Sans, with its built-in
// PostScript name and identical bytes.
TEST(Resolution, UnknownFamiliesFallToBuiltinLiberationSans) {
  const FontDatabase empty;
  const std::vector<std::string> wanted{"No Such Family"};
  for (const FaceStyle style : body_styles) {
    const auto resolved = resolve_from_host(empty, wanted, style);
    EXPECT_EQ(resolved.family, "Liberation Sans");
    EXPECT_EQ(resolved.postscript_name, builtin_body_postscript_name(style));
    EXPECT_EQ(*resolved.font.bytes, *builtin_body_face(style).bytes);
  }
}

// Repeated resolve_body calls and body_faces share one buffer; any set_sans_serif call, even with
// the same list, makes the next resolution return a new buffer, and an empty list restores
// default_sans_serif.
TEST(Resolution, CacheSharesBuffersUntilThePreferencesChange) {
  set_sans_serif({"Liberation Sans"});
  const auto first = resolve_body(true, false);
  EXPECT_EQ(resolve_body(true, false).font.bytes, first.font.bytes);
  EXPECT_EQ(body_faces()[1].bytes, first.font.bytes);
  set_sans_serif({"Liberation Sans"});
  EXPECT_NE(resolve_body(true, false).font.bytes, first.font.bytes);
  set_sans_serif({});
  EXPECT_EQ(get_sans_serif(), default_sans_serif());
}

// body_faces is ordered regular, bold, italic, bold italic; selectors not recognised, such as
// "Bold" or "serif", get the regular face, and "math" follows the fontset switch.
TEST(Resolution, SelectorsPickStyles) {
  set_sans_serif({"Liberation Sans"});
  const auto faces = body_faces();
  EXPECT_EQ(font_for_kind("body").bytes, faces[0].bytes);
  EXPECT_EQ(font_for_kind("Bold").bytes, faces[0].bytes);
  EXPECT_EQ(font_for_kind("serif").bytes, faces[0].bytes);
  EXPECT_EQ(font_for_kind("body-bold").bytes, faces[1].bytes);
  EXPECT_EQ(font_for_kind("sans-oblique").bytes, faces[2].bytes);
  EXPECT_EQ(font_for_kind("body-bolditalic").bytes, faces[3].bytes);
  set_math_fontset(MathFontset::Stix);
  EXPECT_EQ(font_for_kind("math").bytes, stix_math_font().bytes);
  set_math_fontset(MathFontset::Sans);
  EXPECT_EQ(font_for_kind("math").bytes, fira_math_font().bytes);
  set_sans_serif({});
}

TEST(MathFontset, ParsesOnlyTheTwoNames) {
  EXPECT_EQ(parse_math_fontset("stix"), MathFontset::Stix);
  EXPECT_EQ(parse_math_fontset("sans"), MathFontset::Sans);
  // The message quotes the name with its quote, newline and control character escaped.
  try {
    parse_math_fontset("S\"t\n\x01");
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "unknown mathtext fontset \"S\\\"t\\n\\u{1}\"; expected 'sans' or 'stix'");
  }
}

// math_fonts orders the body faces regular, italic, bold, takes its bold and italic flags from the
// selector and its stix flag from the fontset switch; under Sans the STIX math font is added as
// extra_math.
TEST(MathFontSet, FollowsTheSwitchAndTheSelector) {
  const auto body = body_faces();
  const auto sans = math_fonts(fira_math_font(), body, "body-bolditalic");
  EXPECT_EQ(sans.body[1].bytes, body[2].bytes);  // italic second
  EXPECT_EQ(sans.body[2].bytes, body[1].bytes);  // bold third
  ASSERT_TRUE(sans.extra_math);
  EXPECT_EQ(sans.extra_math->bytes, stix_math_font().bytes);
  EXPECT_TRUE(sans.bold && sans.italic && !sans.stix);
  EXPECT_EQ(sans.fallbacks.data(), fallback_faces().data());
  EXPECT_EQ(sans.symbol.bytes, math_symbol_font().bytes);

  set_math_fontset(MathFontset::Stix);
  const auto stix = math_fonts(stix_math_font(), body, "sans-oblique");
  // Switched back before the assertions, so a failing check does not leave Stix set for later
  // tests.
  set_math_fontset(MathFontset::Sans);
  EXPECT_FALSE(stix.extra_math);
  EXPECT_TRUE(stix.stix && stix.italic && !stix.bold);
}

// The letter O outlines as two closed contours, outer and inner, while glyph 65535 gives an empty
// path.
TEST(Outline, GlyphOfLetterHasClosedContours) {
  const HbFont font = open_font(builtin_body_face({}));
  hb_codepoint_t glyph = 0;
  ASSERT_TRUE(hb_font_get_nominal_glyph(font.get(), 'O', &glyph));
  const auto path = glyph_outline(font.get(), static_cast<uint16_t>(glyph));
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front().kind, core::SegKind::MoveTo);
  EXPECT_EQ(std::count_if(path.begin(), path.end(),
                          [](const core::PathSeg& s) { return s.kind == core::SegKind::Close; }),
            2);
  EXPECT_TRUE(glyph_outline(font.get(), 65535).empty());
}

namespace {

// What the font state answers, reduced to comparable values (a re-resolved face may come in a
// new buffer, so its name, size and index stand for it).
struct FontAnswers {
  std::string regular, bold;
  std::vector<std::pair<size_t, uint32_t>> body, math;
  friend bool operator==(const FontAnswers&, const FontAnswers&) = default;
};

// A null buffer counts as size 0, so an empty face still compares.
std::pair<size_t, uint32_t> identity(const core::FontData& f) {
  return {f.bytes ? f.bytes->size() : 0, f.index};
}

// Holds the regular and bold PostScript names, the identities of all body faces and the identity
// of the "math" face.
FontAnswers ask_font_state() {
  FontAnswers out{resolve_body(false, false).postscript_name,
                  resolve_body(true, false).postscript_name, {}, {identity(font_for_kind("math"))}};
  for (const auto& face : body_faces()) out.body.push_back(identity(face));
  return out;
}

}  // namespace

TEST(Resolution, ConcurrentUseIsConsistent) {
  // A serial run under each combination the threads switch between.
  std::vector<FontAnswers> serial;
  for (const bool liberation : {false, true}) {
    for (const MathFontset fontset : {MathFontset::Sans, MathFontset::Stix}) {
      set_sans_serif(liberation ? std::vector<std::string>{"Liberation Sans"}
                                : std::vector<std::string>{});
      set_math_fontset(fontset);
      serial.push_back(ask_font_state());
    }
  }
  // The fontset switch must change the math answer; otherwise a mix of settings could not be told
  // apart.
  ASSERT_NE(serial[0].math, serial[1].math);
  const std::vector<core::FontData> chain = fallback_faces();
  ASSERT_FALSE(chain.empty());

  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  // Threads 0 and 3 toggle both settings each round and the other four only read; each field is
  // checked on its own against all serial runs, and the fallback chain must keep its length and
  // first buffer.
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([t, &failures, &serial, &chain] {
      for (int i = 0; i < 40; ++i) {
        if (t % 3 == 0) {
          set_sans_serif(i % 2 ? std::vector<std::string>{"Liberation Sans"}
                               : std::vector<std::string>{});
          set_math_fontset(i % 2 ? MathFontset::Stix : MathFontset::Sans);
        }
        // Settings change between the questions, so each answer must come from some serial
        // run, not all from the same one.
        const FontAnswers got = ask_font_state();
        auto seen = [&](auto member) {
          return std::any_of(serial.begin(), serial.end(),
                             [&](const FontAnswers& s) { return s.*member == got.*member; });
        };
        if (!seen(&FontAnswers::regular) || !seen(&FontAnswers::bold) ||
            !seen(&FontAnswers::body) || !seen(&FontAnswers::math) ||
            fallback_faces().size() != chain.size() ||
            fallback_faces().front().bytes != chain.front().bytes) {
          ++failures;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  // Defaults are restored for the tests that follow.
  set_sans_serif({});
  set_math_fontset(MathFontset::Sans);
}

// The same buffer gives the same cached font, and Fira Math reports 1000 units per em.
TEST(FontCache, SharesOneFontPerBufferAndSurvivesClearing) {
  const auto first = cached_font(fira_math_font());
  ASSERT_TRUE(first);
  EXPECT_EQ(cached_font(fira_math_font()).get(), first.get());
  EXPECT_EQ(hb_face_get_upem(hb_font_get_face(first.get())), 1000u);
  std::vector<core::FontData> copies;
  // Each builtin_body_face call makes a new buffer, so each adds a new entry to the cache.
  for (int i = 0; i < 40; ++i) {
    copies.push_back(builtin_body_face({}));
    EXPECT_TRUE(cached_font(copies.back()));
  }
  // The reference taken before the clearing still works.
  hb_codepoint_t glyph = 0;
  EXPECT_TRUE(hb_font_get_nominal_glyph(first.get(), 'x', &glyph));
  // Bytes that are no font, and an empty FontData, give a null font.
  EXPECT_FALSE(cached_font({std::make_shared<const std::vector<uint8_t>>(10, uint8_t{1}), 0}));
  EXPECT_FALSE(cached_font({}));
}
