/*
 * Tests the math typesetter from the source string to drawn layouts. It covers dollar splitting,
 * the tokenizer, the symbol and alphabet tables, hex colours, the parser's items and boxes, font
 * choice per glyph, and the geometry of scripts, limits, fractions, delimiters, radicals and
 * accents. Font sets are loaded once into function-local statics. Fixture builds an Engine over
 * one formula, and items or box parse the whole text at a given size and level. The file ends with
 * a random-input run and stop requests through StopScope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "math/math.hpp"
#include "math/parser.hpp"
#include "math/segments.hpp"
#include "math/tokens.hpp"
#include "parallel/stop.hpp"

using namespace veltrano;
using namespace veltrano::math;

namespace {

// Reads the whole file into a shared buffer with face index 0. A missing file gives an empty
// buffer, with no error raised here.
core::FontData load(const char* name) {
  std::ifstream in(std::string(VELTRANO_TEST_FONT_DIR) + "/" + name, std::ios::binary);
  auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                      std::istreambuf_iterator<char>());
  return core::FontData{std::move(bytes), 0};
}

// Built once on first call. The body order is regular, italic, bold, bold italic, and the tests
// index body[0] to body[2] by that order.
const MathFontSet& sans_set() {
  static const MathFontSet set = [] {
    MathFontSet s;
    s.body = {load("LiberationSans-Regular.ttf"), load("LiberationSans-Italic.ttf"),
              load("LiberationSans-Bold.ttf"), load("LiberationSans-BoldItalic.ttf")};
    s.symbol = load("DejaVuSans-MathSymbols.ttf");
    s.math = load("FiraMath-Regular.otf");
    s.extra_math = load("STIXTwoMath-Regular.ttf");
    return s;
  }();
  return set;
}

// Starts from the sans set, promotes its second math font to the main one, clears the spare and
// sets the stix flag.
const MathFontSet& stix_set() {
  static const MathFontSet set = [] {
    MathFontSet s = sans_set();
    s.math = *s.extra_math;
    s.extra_math.reset();
    s.stix = true;
    return s;
  }();
  return set;
}

// One engine over a formula, with the fonts it borrows kept alive beside it.
struct Fixture {
  // Members are initialised in declaration order, so math and extra exist before engine is built
  // from them. The order of the three fields must not change.
  explicit Fixture(std::string_view formula, const MathFontSet& set = sans_set())
      : math(*MathFont::parse(set.math)),
        extra(set.extra_math ? MathFont::parse(*set.extra_math) : std::nullopt),
        engine(math, extra ? &*extra : nullptr, set, formula) {}

  // Parses from 0 to the text end with the default alphabet at level 0.
  std::vector<Item> items(float size = 10) {
    return parse_items(engine, 0, engine.text.size(), {Alphabet::Default, 0, size, false});
  }
  // level selects the style level; SpacingTable passes 1 to see binary spacing vanish.
  Layout box(float size = 10, int level = 0) {
    return parse_box(engine, 0, engine.text.size(), {Alphabet::Default, level, size, false});
  }

  MathFont math;
  std::optional<MathFont> extra;
  Engine engine;
};

// Each pair is (is math, text).
std::vector<Segment> segs(std::initializer_list<std::pair<bool, const char*>> list) {
  std::vector<Segment> out;
  for (const auto& [m, t] : list) out.push_back({m, t});
  return out;
}

}  // namespace

// Each unescaped dollar flips between text and math, so the output alternates and starts with
// text. "$x$" gives empty, x, empty. An unclosed math run goes to the end, and a lone backslash
// stays literal.
TEST(SplitSegments, DollarsAlternateAndEscapesStayLiteral) {
  EXPECT_EQ(split_segments("$x$"), segs({{false, ""}, {true, "x"}, {false, ""}}));
  EXPECT_EQ(split_segments("a\\$b"), segs({{false, "a$b"}}));
  EXPECT_EQ(split_segments("$a$$b$"),
            segs({{false, ""}, {true, "a"}, {false, ""}, {true, "b"}, {false, ""}}));
  EXPECT_EQ(split_segments("p $\\alpha"), segs({{false, "p "}, {true, "\\alpha"}}));
  // The second backslash escapes the dollar again.
  EXPECT_EQ(split_segments("\\\\$x"), segs({{false, "\\$x"}}));
  EXPECT_EQ(split_segments("\\"), segs({{false, "\\"}}));
  EXPECT_EQ(split_segments(""), segs({{false, ""}}));
}

// In "\alpha2\,\" the name alpha ends at 6, before the digit. The comma is a one-character name
// ending at 9. The trailing backslash gives an empty name, and next is the text end, 10.
TEST(Tokenizer, ReadCommandTakesLetterRunsOrOneCharacter) {
  Fixture f("\\alpha2\\,\\");
  EXPECT_EQ(read_command(f.engine, 0).name, "alpha");
  EXPECT_EQ(read_command(f.engine, 0).next, 6u);
  EXPECT_EQ(read_command(f.engine, 7).name, ",");
  EXPECT_EQ(read_command(f.engine, 7).next, 9u);
  EXPECT_EQ(read_command(f.engine, 9).name, "");
  EXPECT_EQ(read_command(f.engine, 9).next, 10u);
}

// Leading spaces are skipped. The group's content is 3 to 8, between the outer braces, with next
// just past the closing brace. A command spans 9 to 14 including its backslash. A single character
// after a space spans 15 to 16. An unclosed brace runs to the end, and a range holding only spaces
// is empty.
TEST(Tokenizer, ReadArgHandlesGroupsCommandsAndEnds) {
  Fixture f("  {a{b}c}\\beta x {open");
  const ArgRange group = read_arg(f.engine, 0, f.engine.text.size());
  EXPECT_EQ(group.start, 3u);
  EXPECT_EQ(group.end, 8u);
  EXPECT_EQ(group.next, 9u);
  const ArgRange command = read_arg(f.engine, 9, f.engine.text.size());
  EXPECT_EQ(command.start, 9u);
  EXPECT_EQ(command.end, 14u);
  const ArgRange single = read_arg(f.engine, 14, f.engine.text.size());
  EXPECT_EQ(single.start, 15u);
  EXPECT_EQ(single.end, 16u);
  const ArgRange open = read_arg(f.engine, 16, f.engine.text.size());
  EXPECT_EQ(open.end, f.engine.text.size());
  EXPECT_EQ(open.next, f.engine.text.size());
  const ArgRange empty = read_arg(f.engine, 0, 2);
  EXPECT_EQ(empty.start, empty.end);
}

// The escaped brace at 1 to 2 is not counted, so the group closes at the brace at 4.
TEST(Tokenizer, EscapedBracesDoNotNest) {
  Fixture f("{\\{a}b");
  EXPECT_EQ(read_arg(f.engine, 0, f.engine.text.size()).end, 4u);
}

// Spaces before a delimiter are skipped. An unknown name gives the null delimiter '.' and is
// reported in unknown. Blank text gives '.' with nothing reported.
TEST(Tokenizer, ReadDelimUsesNamesAndCharacters) {
  Fixture f("\\langle ( < \\foo  ");
  const size_t n = f.engine.text.size();
  EXPECT_EQ(read_delim(f.engine, 0, n).delim, char32_t{0x27E8});
  EXPECT_EQ(read_delim(f.engine, 7, n).delim, U'(');
  EXPECT_EQ(read_delim(f.engine, 9, n).delim, U'<');
  const DelimToken foo = read_delim(f.engine, 11, n);
  EXPECT_EQ(foo.delim, U'.');
  EXPECT_EQ(foo.unknown, "foo");
  const DelimToken empty = read_delim(f.engine, 16, n);
  EXPECT_EQ(empty.delim, U'.');
  EXPECT_FALSE(empty.unknown);
}

// Each name must be known and consumed to the text end.
TEST(Tokenizer, TexDelimiterNames) {
  const std::pair<const char*, char32_t> cases[] = {
      {"\\lbrack", U'['},       {"\\rbrack", U']'},       {"\\lbrace", U'{'},
      {"\\rbrace", U'}'},       {"\\lvert", U'|'},        {"\\rvert", U'|'},
      {"\\|", 0x2016},          {"\\lVert", 0x2016},      {"\\rVert", 0x2016},
      {"\\lgroup", 0x27EE},     {"\\rgroup", 0x27EF},     {"\\lmoustache", 0x23B0},
      {"\\rmoustache", 0x23B1}, {"\\Uparrow", 0x21D1},    {"\\updownarrow", 0x2195},
      {"\\backslash", U'\\'},   {"|", U'|'},              {"\\{", U'{'},
  };
  for (const auto& [text, expected] : cases) {
    Fixture f(text);
    const DelimToken token = read_delim(f.engine, 0, f.engine.text.size());
    EXPECT_EQ(token.delim, expected) << text;
    EXPECT_FALSE(token.unknown) << text;
    EXPECT_EQ(token.next, f.engine.text.size()) << text;
  }
}

// The inner \left( ... \right) pair is skipped. body_end 16 is where the unmatched \right starts,
// and right.next 23 lies just past ']'. With no \right, the delimiter is '.' and the body runs to
// the end.
TEST(Tokenizer, ReadUntilRightSkipsNestedPairs) {
  Fixture f("a\\left(b\\right)c\\right]d");
  const RightMatch m = read_until_right(f.engine, 0, f.engine.text.size());
  EXPECT_EQ(m.body_end, 16u);
  EXPECT_EQ(m.right.delim, U']');
  EXPECT_EQ(m.right.next, 23u);
  Fixture open("x\\left(");
  const RightMatch none = read_until_right(open.engine, 0, open.engine.text.size());
  EXPECT_EQ(none.right.delim, U'.');
  EXPECT_EQ(none.body_end, open.engine.text.size());
}

// Both epsilon names map to the same code here. Letters and digits move into math alphabets, with
// the listed exceptions. Spacing is counted in eighteenths of the size and depends on the class
// pair and the level: Ord-Bin is 4 at level 0 and 0 at level 1.
TEST(Tables, SymbolsAlphabetsAndSpacing) {
  EXPECT_EQ(symbol("hbar")->code, symbol("hslash")->code);
  EXPECT_EQ(symbol("epsilon")->code, char32_t{0x03B5});
  EXPECT_EQ(symbol("varepsilon")->code, char32_t{0x03B5});
  EXPECT_EQ(symbol("leq")->cls, AtomClass::Rel);
  EXPECT_EQ(symbol("cdots")->cls, AtomClass::Inner);
  EXPECT_FALSE(symbol("Alpha"));
  EXPECT_EQ(styled_char(U'R', Alphabet::Bb), char32_t{0x211D});
  EXPECT_EQ(styled_char(U'1', Alphabet::Bb), char32_t{0x1D7D9});
  EXPECT_EQ(styled_char(U'B', Alphabet::Cal), char32_t{0x212C});
  EXPECT_EQ(styled_char(U'x', Alphabet::Default), char32_t{0x1D465});
  EXPECT_EQ(styled_char(U'h', Alphabet::It), char32_t{0x210E});
  EXPECT_EQ(styled_char(0x03B1, Alphabet::Default), char32_t{0x1D6FC});
  EXPECT_EQ(styled_char(0x03B1, Alphabet::Bf), char32_t{0x03B1});
  EXPECT_EQ(styled_char(U'7', Alphabet::Default), U'7');
  EXPECT_EQ(styled_char(U'z', Alphabet::Tt), char32_t{0x1D6A3});
  EXPECT_EQ(spacing_eighteenths(AtomClass::Ord, AtomClass::Bin, 0), 4);
  EXPECT_EQ(spacing_eighteenths(AtomClass::Ord, AtomClass::Bin, 1), 0);
  EXPECT_EQ(spacing_eighteenths(AtomClass::Op, AtomClass::Ord, 1), 3);
  EXPECT_EQ(spacing_eighteenths(AtomClass::Rel, AtomClass::Ord, 0), 5);
}

// A '#' and spaces are tolerated, even after the '#'. Three or four digits are each doubled, so
// "0f08" gives alpha 0x88 = 136. Six or eight digits are read in pairs, and five digits or a name
// are rejected.
TEST(HexColor, AcceptsThreeFourSixAndEightDigits) {
  EXPECT_EQ(parse_hex_color(U" #f00 "), (core::Color{255, 0, 0, 255}));
  EXPECT_EQ(parse_hex_color(U"0f08"), (core::Color{0, 255, 0, 136}));
  EXPECT_EQ(parse_hex_color(U"# 102030"), (core::Color{16, 32, 48, 255}));
  EXPECT_EQ(parse_hex_color(U"10203040"), (core::Color{16, 32, 48, 64}));
  EXPECT_FALSE(parse_hex_color(U"red"));
  EXPECT_FALSE(parse_hex_color(U"12345"));
}

// Whichever order the scripts are written in, the width, height and every draw origin come out the
// same.
TEST(Parser, ScriptOrderDoesNotMatter) {
  const Layout a = Fixture("x^2_i").box();
  const Layout b = Fixture("x_i^2").box();
  EXPECT_FLOAT_EQ(a.width, b.width);
  EXPECT_FLOAT_EQ(a.ascent, b.ascent);
  EXPECT_FLOAT_EQ(a.depth, b.depth);
  ASSERT_EQ(a.draws.size(), b.draws.size());
  for (size_t i = 0; i < a.draws.size(); ++i) {
    EXPECT_EQ(a.draws[i].origin, b.draws[i].origin);
  }
}

// A second superscript nests on the scripted item: one item, three draws. y grows downward, so
// smaller means higher.
TEST(Parser, RepeatedScriptNestsOnTheCombinedItem) {
  Fixture f("x^a^b");
  const auto items = f.items();
  ASSERT_EQ(items.size(), 1u);
  ASSERT_EQ(items[0].layout.draws.size(), 3u);
  // b sits above a: raised further than a.
  EXPECT_LT(items[0].layout.draws[2].origin.y, items[0].layout.draws[1].origin.y);
}

// Missing parts do not fail. A script without a nucleus, a one-argument \frac and a trailing ^
// each still give one item. A stray \right or \limits gives none.
TEST(Parser, ScriptWithoutNucleusAndMissingArguments) {
  EXPECT_EQ(Fixture("^2").items().size(), 1u);
  EXPECT_EQ(Fixture("\\frac{a}").items().size(), 1u);
  EXPECT_EQ(Fixture("x^").items().size(), 1u);
  EXPECT_TRUE(Fixture("\\right)").items().empty());
  EXPECT_TRUE(Fixture("\\limits").items().empty());
}

// With no braces, \frac takes the next single characters as numerator and denominator.
TEST(Parser, FracReadsSingleCharacterArguments) {
  Fixture short_form("\\frac12");
  Fixture braced("\\frac{1}{2}");
  EXPECT_FLOAT_EQ(short_form.box().width, braced.box().width);
  EXPECT_EQ(short_form.items().size(), 1u);
}

// At size 10 a binary operator between atoms adds 4/18 of the size on each side, about 4.44 in
// all. At either end of the formula, or at level 1, it adds nothing. \, and \! are plus and minus
// 0.16667 of the size, \quad is one size, and a relation adds 5/18 each side.
TEST(Parser, SpacingTable) {
  const float size = 10;
  auto width_of = [&](std::string_view s, int level = 0) { return Fixture(s).box(size, level).width; };
  const float a = width_of("a"), b = width_of("b"), plus = width_of("+");
  EXPECT_NEAR(width_of("a+b"), a + plus + b + 2 * 4 * size / 18, 1e-4);
  EXPECT_NEAR(width_of("+b"), plus + b, 1e-4);
  EXPECT_NEAR(width_of("a+"), a + plus, 1e-4);
  EXPECT_NEAR(width_of("a+b", 1), a + plus + b, 1e-4);
  EXPECT_NEAR(width_of("a\\,b"), a + b + 0.16667f * size, 1e-4);
  EXPECT_NEAR(width_of("a\\!b"), a + b - 0.16667f * size, 1e-4);
  EXPECT_NEAR(width_of("a\\quad b"), a + b + size, 1e-4);
  const float eq = width_of("=");
  EXPECT_NEAR(width_of("a=b"), a + eq + b + 2 * 5 * size / 18, 1e-4);
}

// Unknown commands are recorded in order, with the escaped brace and the trailing bare backslash
// as "{" and "". The first item draws only the five letters of its name.
TEST(Parser, UnknownCommandsRenderTheirLettersAndAreListed) {
  Fixture f("\\sfrac{1}{2}\\{\\sfrac\\");
  const auto items = f.items();
  EXPECT_EQ(f.engine.unknown, (std::vector<std::string>{"sfrac", "{", "sfrac", ""}));
  EXPECT_EQ(items.front().layout.draws.size(), 5u);  // s f r a c
}

// Unknown delimiter names and unknown commands share one list in source order. \lgroup is known,
// so it is absent.
TEST(Parser, UnknownDelimiterNamesAreListedInOrder) {
  Fixture f("\\left\\foo x \\sfrac \\right\\bar \\bigl\\baz \\right\\qux \\left\\lgroup y");
  f.items();
  EXPECT_EQ(f.engine.unknown, (std::vector<std::string>{"foo", "sfrac", "bar", "baz", "qux"}));
}

// Each larger \big name must be strictly taller at size 10. The l, r and m suffixes give Open,
// Close and Rel. A '.' delimiter gives no item, and \bigcup is an operator, not a \big followed by
// "cup".
TEST(Parser, BigDelimitersGrowWithTheirName) {
  const float size = 10;
  float previous = 0;
  for (const char* name : {"\\bigl(", "\\Bigl(", "\\biggl(", "\\Biggl("}) {
    Fixture f(name);
    const auto items = f.items(size);
    ASSERT_EQ(items.size(), 1u) << name;
    EXPECT_EQ(items[0].cls, AtomClass::Open) << name;
    const float height = items[0].layout.ascent + items[0].layout.depth;
    EXPECT_GT(height, previous) << name;
    previous = height;
  }
  EXPECT_EQ(Fixture("\\bigr)").items()[0].cls, AtomClass::Close);
  EXPECT_EQ(Fixture("\\Bigm|").items()[0].cls, AtomClass::Rel);
  EXPECT_TRUE(Fixture("\\big.").items().empty());
  Fixture f("\\bigcup");
  EXPECT_EQ(f.items()[0].cls, AtomClass::Op);
  EXPECT_TRUE(f.engine.unknown.empty());
}

// \limits and \nolimits set 1 and 0 on the item before them; a bare \int keeps 0.
TEST(Parser, LimitsCommandsSetTheLastItem) {
  Fixture f("\\int\\limits \\sum\\nolimits");
  const auto items = f.items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].limits, 1);
  EXPECT_EQ(items[1].limits, 0);
  EXPECT_EQ(Fixture("\\int").items()[0].limits, 0);
  EXPECT_EQ(Fixture("\\sin").items()[0].cls, AtomClass::Op);
}

// A trailing row separator before \end adds no row: two rows of two cells plus two parentheses
// make 6 draws. An empty matrix has width 0.
TEST(Parser, EnvironmentsSplitRowsAndCells) {
  Fixture f("\\begin{pmatrix}a&b\\\\c&d\\\\\\end{pmatrix}");
  const auto items = f.items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].cls, AtomClass::Inner);
  // two parentheses and four cells
  EXPECT_EQ(items[0].layout.draws.size(), 6u);
  // Inside braces the double backslash is an ordinary command: one row only.
  Fixture braces("\\begin{matrix}{a\\\\b}&c\\end{matrix}");
  // Equal baselines for the first and last draw show a single row.
  const auto draws = braces.items()[0].layout.draws;
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_EQ(draws[0].origin.y, draws[3].origin.y);
  EXPECT_EQ(Fixture("\\begin{matrix}\\end{matrix}").box().width, 0.0f);
}

TEST(Parser, CasesAlignLeftMatricesCentre) {
  Fixture cases("\\begin{cases}a\\\\mmm\\end{cases}");
  Fixture matrix("\\begin{matrix}a\\\\mmm\\end{matrix}");
  const Layout c = cases.box();
  const Layout m = matrix.box();
  // In cases both rows start at the same x; in a matrix the narrow row is indented.
  const auto& c_draws = c.draws;
  EXPECT_DOUBLE_EQ(c_draws[1].origin.x, c_draws[2].origin.x);
  EXPECT_GT(m.draws[0].origin.x, m.draws[1].origin.x);
}

// An inner \textcolor overrides the outer one. "red" is not hex, so c is drawn with no colour.
// \colorbox draws a Fill in its colour first, then the glyph.
TEST(Parser, TextColorKeepsInnerColors) {
  Fixture f("\\textcolor{#f00}{a\\textcolor{00f}{b}}\\textcolor{red}{c}");
  const Layout box = f.box();
  ASSERT_EQ(box.draws.size(), 3u);
  EXPECT_EQ(box.draws[0].color, (core::Color{255, 0, 0, 255}));
  EXPECT_EQ(box.draws[1].color, (core::Color{0, 0, 255, 255}));
  EXPECT_FALSE(box.draws[2].color);
  Fixture boxed("\\colorbox{0f0}{x}");
  const Layout b = boxed.box();
  ASSERT_EQ(b.draws.size(), 2u);
  EXPECT_EQ(b.draws[0].kind, Draw::Kind::Fill);
  EXPECT_EQ(b.draws[0].color, (core::Color{0, 255, 0, 255}));
}

// Both 20000 unclosed braces and 2000 unclosed \sqrt[ must finish with a finite width.
TEST(Parser, DeepNestingIsBoundedAndTerminates) {
  std::string deep(20000, '{');
  deep += "x^";
  Fixture f(deep);
  const Layout box = f.box();
  EXPECT_TRUE(std::isfinite(box.width));
  std::string sqrts;
  for (int i = 0; i < 2000; ++i) sqrts += "\\sqrt[";
  EXPECT_TRUE(std::isfinite(Fixture(sqrts).box().width));
}

namespace {

// The font file each drawn glyph of a formula comes from, and the text it was drawn for.
std::vector<std::pair<const void*, std::string>> faces(std::string_view formula,
                                                       const MathFontSet& set) {
  // Fonts are told apart by the address of their byte buffer, so the pairs compare against id() of
  // the set's fonts.
  std::vector<std::pair<const void*, std::string>> out;
  for (const Draw& d : Fixture(formula, set).box().draws) {
    if (d.kind == Draw::Kind::Glyphs) out.emplace_back(d.run.font.bytes.get(), d.run.text);
  }
  return out;
}

const void* id(const core::FontData& f) { return f.bytes.get(); }

}  // namespace

// x, \alpha and the minus come from the body faces: x and \alpha italic, the minus regular.
// \mathbb{R} comes from a math font, \mathbf{\alpha} from the bold body face, and \sum from the
// main math font.
TEST(FontChoice, SansTakesLettersAndDigitsFromTheBodyFaces) {
  const MathFontSet& s = sans_set();
  const auto drawn = faces("x2\\alpha\\Gamma-\\mathbb{R}\\mathbf{\\alpha}\\sum", s);
  ASSERT_EQ(drawn.size(), 8u);
  EXPECT_EQ(drawn[0], std::make_pair(id(s.body[1]), std::string("x")));
  EXPECT_EQ(drawn[1], std::make_pair(id(s.body[0]), std::string("2")));
  EXPECT_EQ(drawn[2].second, "\u03B1");
  EXPECT_EQ(drawn[2].first, id(s.body[1]));
  EXPECT_EQ(drawn[3].first, id(s.body[0]));          // Greek capitals stay upright
  EXPECT_EQ(drawn[4], std::make_pair(id(s.body[0]), std::string("\u2212")));
  EXPECT_EQ(drawn[5].second, "\u211D");              // double-struck R from a math font
  EXPECT_TRUE(drawn[5].first == id(s.math) || drawn[5].first == id(*s.extra_math));
  EXPECT_EQ(drawn[6], std::make_pair(id(s.body[2]), std::string("\u03B1")));
  EXPECT_EQ(drawn[7].first, id(s.math));
}

// With stix set, every glyph, even a digit, comes from the math font. x is drawn as its
// math-italic code point.
TEST(FontChoice, StixDrawsEverythingFromTheMathFont) {
  const MathFontSet& s = stix_set();
  const auto drawn = faces("x2\\mathcal{B}", s);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0], std::make_pair(id(s.math), std::string("\U0001D465")));
  EXPECT_EQ(drawn[1], std::make_pair(id(s.math), std::string("2")));
  EXPECT_EQ(drawn[2], std::make_pair(id(s.math), std::string("\u212C")));
}

// With italic set, \mathrm draws from the italic body face, not the regular one.
TEST(FontChoice, MathrmFollowsTheSelectorItalic) {
  MathFontSet s = sans_set();
  s.italic = true;
  const auto drawn = faces("\\mathrm{d}", s);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].first, id(s.body[1]));
}

namespace {

// A font constant scaled to the given size.
float constant(const Fixture& f, MathConstant c, float size) { return f.math.scaled(c, size); }

Layout first_item_box(std::string_view formula, float size = 10) {
  Fixture f(formula);
  return f.items(size).front().layout;
}

// Starts inverted, so the first point sets both ends; an empty path leaves x0 above x1.
struct Extent {
  double x0 = 1e30, x1 = -1e30;
};

// Takes the extent of every segment point, control points included, so a curve can give a slightly
// wider range than its drawn outline.
Extent x_extent(const core::Path& path) {
  Extent e;
  for (const auto& seg : path) {
    for (int i = 0; i < core::point_count(seg.kind); ++i) {
      e.x0 = std::min(e.x0, seg.pts[static_cast<size_t>(i)].x);
      e.x1 = std::max(e.x1, seg.pts[static_cast<size_t>(i)].x);
    }
  }
  return e;
}

}  // namespace

// The script size comes from the engine's child state, so the measured "2" and "1" match those
// drawn. With y down, the superscript's bottom is its origin plus depth and the subscript's top is
// its origin minus ascent.
TEST(Scripts, SubSuperscriptGapIsAtLeastTheFontMinimum) {
  const float size = 20;
  Fixture f("x_1^2");
  const Layout box = f.box(size);
  const ParseState child = f.engine.child({Alphabet::Default, 0, size, false});
  const Layout two = Fixture("2").box(child.size);
  const Layout one = Fixture("1").box(child.size);
  ASSERT_EQ(box.draws.size(), 3u);
  const double sup_bottom = box.draws[1].origin.y + two.depth;   // y down
  const double sub_top = box.draws[2].origin.y - one.ascent;
  EXPECT_GE(sub_top - sup_bottom, constant(f, MathConstant::SubSuperscriptGapMin, size) - 1e-4);
}

TEST(Scripts, FontWithoutMathTableUsesSizeFractions) {
  MathFontSet plain = sans_set();
  plain.math = plain.body[0];
  plain.extra_math.reset();
  const float size = 10;
  Fixture f("x^2", plain);
  const Layout box = f.box(size);
  ASSERT_EQ(box.draws.size(), 2u);
  EXPECT_LE(box.draws[1].origin.y, -0.45 * size + 1e-5);
  // Without a MATH table scripts shrink to 70 %.
  EXPECT_FLOAT_EQ(box.draws[1].run.size, 7.0f);
}

// In text style the scripts sit to the right. In display style the operator grows, the upper limit
// sits above -5 and the lower below 3 at size 10, and the total height increases.
TEST(Limits, DisplayOperatorsCarryLimitsAboveAndBelow) {
  const float size = 10;
  Fixture text_style("\\sum_{i}^{n}");
  Fixture display("\\displaystyle\\sum_{i}^{n}");
  const Layout t = text_style.box(size);
  const Layout d = display.box(size);
  // text style: scripts to the right of the operator
  EXPECT_GT(t.draws[1].origin.x, t.draws[0].origin.x);
  // display style: a larger variant drawn as a path, limits centred over and under it
  EXPECT_EQ(t.draws[0].kind, Draw::Kind::Glyphs);
  EXPECT_EQ(d.draws[0].kind, Draw::Kind::Fill);
  EXPECT_LT(d.draws[1].origin.y, -0.5 * size);
  EXPECT_GT(d.draws[2].origin.y, 0.3 * size);
  EXPECT_GT(d.ascent + d.depth, t.ascent + t.depth);
}

// At size 12 the padding is 0.24 * 12 = 2.88 beyond the wider denominator. \dfrac matches the
// width at level 0, and \tfrac matches the ascent.
TEST(Fractions, WidthIsWiderPartPlusPadding) {
  const float size = 12;
  Fixture f("\\frac{1}{xyz}");
  const ParseState child = f.engine.child({Alphabet::Default, 0, size, false});
  const float den = Fixture("xyz").box(child.size).width;
  EXPECT_NEAR(f.box(size).width, den + 0.24f * size, 1e-4);
  EXPECT_FLOAT_EQ(Fixture("\\dfrac{1}{xyz}").box(size).width, f.box(size).width);
  EXPECT_FLOAT_EQ(Fixture("\\tfrac{1}{xyz}").box(size).ascent, f.box(size).ascent);
  // binom: parentheses around the two parts and no rule
  EXPECT_EQ(Fixture("\\frac{n}{k}").box(size).draws.size(), 3u);
  // \frac draws numerator, rule and denominator. \binom draws two parentheses and the two parts.
  EXPECT_EQ(Fixture("\\binom{n}{k}").box(size).draws.size(), 4u);
}

TEST(Delimiters, TallBodiesGetTheLargestVariantCentredOnTheAxis) {
  const float size = 10;
  std::string tall = "x";
  for (int i = 0; i < 12; ++i) tall = "\\frac{" + tall + "}{y}";
  Fixture f("\\left(" + tall + "\\right)");
  const Layout box = f.box(size);
  const Draw& left = box.draws.front();
  ASSERT_EQ(left.kind, Draw::Kind::Fill);  // a variant glyph has no character: drawn as a path
  const uint16_t paren = *f.math.glyph(U'(');
  // A target of 1e9 asks for the largest vertical variant the font has.
  const uint16_t largest = f.math.vertical_variant(paren, size, 1e9f);
  const GlyphBounds b = f.math.bounds(largest, size);
  // The shift moves the glyph's vertical centre onto the math axis; the drawn path must equal this
  // outline exactly.
  const float shift = (b.y_min + b.y_max) / 2 - constant(f, MathConstant::AxisHeight, size);
  EXPECT_EQ(left.path, f.math.outline(largest, size, 0, shift));
}

TEST(Delimiters, MissingLeftDelimiterLeavesOnlyTheGap) {
  const float size = 10;
  Fixture f("\\left. x \\right|");
  const Layout box = f.box(size);
  const Layout x = Fixture("x").box(size);
  ASSERT_EQ(box.draws.size(), 2u);
  EXPECT_DOUBLE_EQ(box.draws[0].origin.x, 0.0);
  EXPECT_NEAR(box.draws[1].origin.x, x.width + 0.05 * size, 1e-5);
  // \left( without \right runs to the end with no right delimiter
  EXPECT_EQ(Fixture("\\left( x y").box(size).draws.size(), 3u);
}

// Adding an index shifts the sign, the radicand and the total width right by max(index width +
// kern before + kern after, 0). The index is measured at the engine's index size.
TEST(Radicals, IndexShiftsTheSignRight) {
  const float size = 10;
  Fixture plain("\\sqrt{x}");
  Fixture indexed("\\sqrt[3]{x}");
  const Layout p = plain.box(size);
  const Layout i = indexed.box(size);
  const float kb = constant(indexed, MathConstant::RadicalKernBeforeDegree, size);
  const float ka = constant(indexed, MathConstant::RadicalKernAfterDegree, size);
  const float index_width = Fixture("3").box(indexed.engine.index_size({Alphabet::Default, 0, size, false})).width;
  const float offset = std::max(index_width + kb + ka, 0.0f);
  EXPECT_NEAR(x_extent(i.draws[0].path).x0 - x_extent(p.draws[0].path).x0, offset, 1e-4);
  EXPECT_NEAR(i.width - p.width, offset, 1e-4);
  // the radicand sits after the sign
  EXPECT_NEAR(i.draws[2].origin.x, p.draws[2].origin.x + offset, 1e-4);
  EXPECT_GT(p.ascent, Fixture("x").box(size).ascent);
}

// At size 10 a narrow accent's outline spans between 3 and 6.6 units. A wide hat spans the whole
// body width, and \ddot raises the ascent by 0.21 of the size.
TEST(Accents, NarrowAccentsAreClampedWideOnesSpanTheBody) {
  const float size = 10;
  const Layout hat = first_item_box("\\hat{x}", size);
  const Extent h = x_extent(hat.draws.back().path);
  EXPECT_GE(h.x1 - h.x0, 0.3 * size - 1e-6);
  EXPECT_LE(h.x1 - h.x0, 0.66 * size + 1e-6);
  const Layout wide = first_item_box("\\widehat{xyzxyz}", size);
  const Extent w = x_extent(wide.draws.back().path);
  EXPECT_NEAR(w.x1 - w.x0, wide.width, 1e-5);
  const Layout ddot = first_item_box("\\ddot{a}", size);
  EXPECT_EQ(ddot.draws.size(), 3u);
  EXPECT_NEAR(ddot.ascent, Fixture("a").box(size).ascent + 0.21 * size, 1e-4);
}

TEST(Robustness, RandomTexLikeInputGivesFiniteBoxes) {
  // TeX-like tokens, including broken pairs and raw byte sequences, are joined at random.
  static const char* const kTokens[] = {
      "\\frac", "\\binom", "\\sqrt", "[", "]", "\\left", "\\right", "\\begin", "\\end",
      "{cases}", "{pmatrix}", "&", "\\\\", "\\text", "\\mathbb", "\\textcolor", "\\colorbox",
      "{#0f0}", "\\hat", "\\vec", "\\sum", "\\int", "\\displaystyle", "\\limits", "\\alpha",
      "\\,", "\\!", "\\foo", "^", "_", "{", "}", "(", ")", "|", "\\", " ", "x", "1", "+", "=",
      "\xF0\x9D\x91\xA5", "\xE2\x88\x9A", "\xFF"};
  // A fixed-seed generator keeps every run the same; dropping the low 8 bits avoids its weakest
  // bits.
  uint32_t state = 12345;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  const float sizes[] = {0.5f, 10.0f, 33.0f};
  // 3000 formulas of 0 to 19 tokens at three sizes must give finite, non-negative extents.
  for (int round = 0; round < 3000; ++round) {
    std::string formula;
    const uint32_t count = next() % 20;
    for (uint32_t i = 0; i < count; ++i) formula += kTokens[next() % std::size(kTokens)];
    const Layout box = Fixture(formula).box(sizes[next() % 3]);
    ASSERT_TRUE(std::isfinite(box.width) && std::isfinite(box.ascent) && std::isfinite(box.depth))
        << formula;
    ASSERT_GE(box.ascent, 0.0f) << formula;
    ASSERT_GE(box.depth, 0.0f) << formula;
  }
}

// 2000 letters in one math segment give 2000 top-level items. With the flag false, a registered
// StopScope leaves the layout unchanged. Once it is set, build_layout throws Interrupted.
TEST(Parser, StopRequestEndsALabelBetweenTopLevelItems) {
  const std::string label = "$" + std::string(2000, 'a') + "$";
  const Layout plain = build_layout(sans_set(), label, 10);
  std::atomic<bool> stop{false};
  // The scope links the stop flag to layout on this thread for the rest of the test.
  const parallel::StopScope scope(&stop);
  const Layout unstopped = build_layout(sans_set(), label, 10);
  EXPECT_EQ(unstopped.draws.size(), plain.draws.size());
  EXPECT_FLOAT_EQ(unstopped.width, plain.width);
  stop = true;
  EXPECT_THROW(build_layout(sans_set(), label, 10), parallel::Interrupted);
  // Plain text has no items to stop between: it is shaped in one piece.
  EXPECT_NO_THROW(build_layout(sans_set(), "plain text", 10));
}
