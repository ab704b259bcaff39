/*
 * Holds the constant name tables of the math code (symbols with atom classes, large operators,
 * upright function names, alphabet commands, accents, delimiters) and answers lookups against
 * them. The symbol table is loaded once into a hash map on first use; every other lookup is a
 * linear scan of a small constexpr array. Spacing between atoms is read from an 8×8 class-by-class
 * table indexed in AtomClass order, and styled_char maps a character by checking the style's
 * exception list, then adding its offset within A–Z, a–z or 0–9 to that style's base.
 */
#include "math/tables.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <unordered_map>

namespace veltrano::math {

namespace {

using enum AtomClass;

// One row of kSymbols: the command name without backslash, the code point it draws, and its atom
// class for spacing.
struct NamedSymbol {
  std::string_view name;
  char32_t code;
  AtomClass cls;
};

// Grouped by class only for reading; lookup goes through the hash map in symbol(), so order does
// not matter. Several names may share one code point, as geq and ge do.
constexpr NamedSymbol kSymbols[] = {
    {"aleph", 0x2135, Ord}, {"alpha", 0x03B1, Ord}, {"angle", 0x2220, Ord},
    {"beta", 0x03B2, Ord}, {"beth", 0x2136, Ord}, {"bot", 0x22A5, Ord},
    {"Box", 0x25A1, Ord}, {"checkmark", 0x2713, Ord}, {"chi", 0x03C7, Ord},
    {"clubsuit", 0x2663, Ord}, {"degree", 0x00B0, Ord}, {"Delta", 0x0394, Ord},
    {"delta", 0x03B4, Ord}, {"diamondsuit", 0x2662, Ord}, {"ell", 0x2113, Ord},
    {"emptyset", 0x2205, Ord}, {"epsilon", 0x03B5, Ord}, {"eta", 0x03B7, Ord},
    {"exists", 0x2203, Ord}, {"flat", 0x266D, Ord}, {"forall", 0x2200, Ord},
    {"Gamma", 0x0393, Ord}, {"gamma", 0x03B3, Ord}, {"hbar", 0x210F, Ord},
    {"heartsuit", 0x2661, Ord}, {"hslash", 0x210F, Ord}, {"Im", 0x2111, Ord},
    {"infty", 0x221E, Ord}, {"iota", 0x03B9, Ord}, {"kappa", 0x03BA, Ord},
    {"Lambda", 0x039B, Ord}, {"lambda", 0x03BB, Ord}, {"lnot", 0x00AC, Ord},
    {"measuredangle", 0x2221, Ord}, {"mu", 0x03BC, Ord}, {"nabla", 0x2207, Ord},
    {"natural", 0x266E, Ord}, {"neg", 0x00AC, Ord}, {"nexists", 0x2204, Ord},
    {"nu", 0x03BD, Ord}, {"Omega", 0x03A9, Ord}, {"omega", 0x03C9, Ord},
    {"omicron", 0x03BF, Ord}, {"partial", 0x2202, Ord}, {"Phi", 0x03A6, Ord},
    {"phi", 0x03C6, Ord}, {"Pi", 0x03A0, Ord}, {"pi", 0x03C0, Ord},
    {"prime", 0x2032, Ord}, {"Psi", 0x03A8, Ord}, {"psi", 0x03C8, Ord},
    {"Re", 0x211C, Ord}, {"rho", 0x03C1, Ord}, {"sharp", 0x266F, Ord},
    {"Sigma", 0x03A3, Ord}, {"sigma", 0x03C3, Ord}, {"spadesuit", 0x2660, Ord},
    {"surd", 0x221A, Ord}, {"tau", 0x03C4, Ord}, {"Theta", 0x0398, Ord},
    {"theta", 0x03B8, Ord}, {"top", 0x22A4, Ord}, {"triangle", 0x25B3, Ord},
    {"Upsilon", 0x03A5, Ord}, {"upsilon", 0x03C5, Ord}, {"varepsilon", 0x03B5, Ord},
    {"varnothing", 0x2205, Ord}, {"varphi", 0x03D5, Ord}, {"varpi", 0x03D6, Ord},
    {"varrho", 0x03F1, Ord}, {"varsigma", 0x03C2, Ord}, {"vartheta", 0x03D1, Ord},
    {"wp", 0x2118, Ord}, {"Xi", 0x039E, Ord}, {"xi", 0x03BE, Ord},
    {"zeta", 0x03B6, Ord},

    {"amalg", 0x2A3F, Bin}, {"ast", 0x2217, Bin}, {"bigtriangledown", 0x25BD, Bin},
    {"bigtriangleup", 0x25B3, Bin}, {"bullet", 0x2219, Bin}, {"cap", 0x2229, Bin},
    {"cdot", 0x22C5, Bin}, {"circ", 0x2218, Bin}, {"cup", 0x222A, Bin},
    {"dagger", 0x2020, Bin}, {"ddagger", 0x2021, Bin}, {"diamond", 0x22C4, Bin},
    {"div", 0x00F7, Bin}, {"land", 0x2227, Bin}, {"lor", 0x2228, Bin},
    {"mp", 0x2213, Bin}, {"odot", 0x2299, Bin}, {"ominus", 0x2296, Bin},
    {"oplus", 0x2295, Bin}, {"oslash", 0x2298, Bin}, {"otimes", 0x2297, Bin},
    {"pm", 0x00B1, Bin}, {"setminus", 0x2216, Bin}, {"sqcap", 0x2293, Bin},
    {"sqcup", 0x2294, Bin}, {"star", 0x22C6, Bin}, {"times", 0x00D7, Bin},
    {"triangleleft", 0x25C1, Bin}, {"triangleright", 0x25B7, Bin}, {"uplus", 0x228E, Bin},
    {"vee", 0x2228, Bin}, {"wedge", 0x2227, Bin}, {"wr", 0x2240, Bin},

    {"approx", 0x2248, Rel}, {"asymp", 0x224D, Rel}, {"bowtie", 0x22C8, Rel},
    {"cong", 0x2245, Rel}, {"dashv", 0x22A3, Rel}, {"doteq", 0x2250, Rel},
    {"downarrow", 0x2193, Rel}, {"equiv", 0x2261, Rel}, {"ge", 0x2265, Rel},
    {"geq", 0x2265, Rel}, {"gets", 0x2190, Rel}, {"gg", 0x226B, Rel},
    {"hookleftarrow", 0x21A9, Rel}, {"hookrightarrow", 0x21AA, Rel}, {"in", 0x2208, Rel},
    {"le", 0x2264, Rel}, {"Leftarrow", 0x21D0, Rel}, {"leftarrow", 0x2190, Rel},
    {"Leftrightarrow", 0x21D4, Rel}, {"leftrightarrow", 0x2194, Rel}, {"leq", 0x2264, Rel},
    {"ll", 0x226A, Rel}, {"longleftarrow", 0x27F5, Rel}, {"Longrightarrow", 0x27F9, Rel},
    {"longrightarrow", 0x27F6, Rel}, {"mapsto", 0x21A6, Rel}, {"mid", 0x2223, Rel},
    {"models", 0x22A8, Rel}, {"ne", 0x2260, Rel}, {"nearrow", 0x2197, Rel},
    {"neq", 0x2260, Rel}, {"ni", 0x220B, Rel}, {"notin", 0x2209, Rel},
    {"nwarrow", 0x2196, Rel}, {"owns", 0x220B, Rel}, {"parallel", 0x2225, Rel},
    {"perp", 0x22A5, Rel}, {"prec", 0x227A, Rel}, {"preceq", 0x2AAF, Rel},
    {"propto", 0x221D, Rel}, {"Rightarrow", 0x21D2, Rel}, {"rightarrow", 0x2192, Rel},
    {"searrow", 0x2198, Rel}, {"sim", 0x223C, Rel}, {"simeq", 0x2243, Rel},
    {"sqsubseteq", 0x2291, Rel}, {"sqsupseteq", 0x2292, Rel}, {"subset", 0x2282, Rel},
    {"subseteq", 0x2286, Rel}, {"succ", 0x227B, Rel}, {"succeq", 0x2AB0, Rel},
    {"supset", 0x2283, Rel}, {"supseteq", 0x2287, Rel}, {"swarrow", 0x2199, Rel},
    {"to", 0x2192, Rel}, {"uparrow", 0x2191, Rel}, {"updownarrow", 0x2195, Rel},
    {"vdash", 0x22A2, Rel},

    {"Downarrow", 0x21D3, Rel}, {"Uparrow", 0x21D1, Rel}, {"Updownarrow", 0x21D5, Rel},

    // Delimiters also stand alone, with TeX's classes.
    {"arrowvert", 0x23D0, Ord}, {"Arrowvert", 0x2016, Ord}, {"backslash", U'\\', Ord},
    {"bracevert", 0x23AA, Ord}, {"vert", U'|', Ord}, {"Vert", 0x2016, Ord},
    {"langle", 0x27E8, Open}, {"lbrace", U'{', Open}, {"lbrack", U'[', Open},
    {"lceil", 0x2308, Open}, {"lfloor", 0x230A, Open}, {"lgroup", 0x27EE, Open},
    {"llbracket", 0x27E6, Open}, {"lmoustache", 0x23B0, Open}, {"lvert", U'|', Open},
    {"lVert", 0x2016, Open},
    {"rangle", 0x27E9, Close}, {"rbrace", U'}', Close}, {"rbrack", U']', Close},
    {"rceil", 0x2309, Close}, {"rfloor", 0x230B, Close}, {"rgroup", 0x27EF, Close},
    {"rrbracket", 0x27E7, Close}, {"rmoustache", 0x23B1, Close}, {"rvert", U'|', Close},
    {"rVert", 0x2016, Close},
    {"ldots", 0x2026, Punct},
    {"cdots", 0x22EF, Inner}, {"ddots", 0x22F1, Inner}, {"dots", 0x2026, Inner},
    {"vdots", 0x22EE, Inner},
};

// Scanned in order by find_in, which stops at the first matching name; order otherwise carries no
// meaning.
constexpr std::pair<std::string_view, char32_t> kLargeOperators[] = {
    {"sum", 0x2211},      {"prod", 0x220F},      {"coprod", 0x2210},    {"int", 0x222B},
    {"iint", 0x222C},     {"iiint", 0x222D},     {"oint", 0x222E},      {"bigcup", 0x22C3},
    {"bigcap", 0x22C2},   {"bigvee", 0x22C1},    {"bigwedge", 0x22C0},  {"bigodot", 0x2A00},
    {"bigoplus", 0x2A01}, {"bigotimes", 0x2A02}, {"biguplus", 0x2A04}, {"bigsqcup", 0x2A06},
};

// Names answered by is_function_name with a plain linear std::find; a name must match exactly,
// case included, so "Pr" and "pr" differ.
constexpr std::string_view kFunctionNames[] = {
    "arccos", "arcsin", "arctan", "arg", "argmax", "argmin", "cos", "cosh", "cot",
    "coth", "csc", "deg", "det", "dim", "exp", "gcd", "hom", "inf", "ker", "lg",
    "lim", "liminf", "limsup", "ln", "log", "max", "min", "Pr", "sec", "sin",
    "sinh", "sup", "tan", "tanh",
};

// mathscr and mathcal both select Alphabet::Cal, so they yield the same characters from
// styled_char.
constexpr std::pair<std::string_view, Alphabet> kAlphabets[] = {
    {"mathrm", Alphabet::Rm},     {"mathbf", Alphabet::Bf},     {"mathit", Alphabet::It},
    {"mathbfit", Alphabet::BfIt}, {"mathbb", Alphabet::Bb},     {"mathcal", Alphabet::Cal},
    {"mathscr", Alphabet::Cal},   {"mathfrak", Alphabet::Frak}, {"mathsf", Alphabet::Sf},
    {"mathsfbf", Alphabet::SfBf}, {"mathtt", Alphabet::Tt},
};

// The names is_accent accepts; make_accent draws each of them, and its wide set (bar, overline,
// vec, widehat, widetilde) spans at least the body's width.
constexpr std::string_view kAccents[] = {
    "hat", "widehat", "check", "tilde", "widetilde", "acute", "grave",
    "breve", "bar", "overline", "vec", "dot", "ddot",
};

// Names after \left, \right and \big...; single characters stand for themselves, except
// that \| is the double bar as in TeX.
constexpr std::pair<std::string_view, char32_t> kDelimiters[] = {
    {"(", U'('}, {")", U')'}, {".", U'.'}, {"/", U'/'}, {"[", U'['}, {"]", U']'},
    {"{", U'{'}, {"|", 0x2016}, {"}", U'}'},
    {"arrowvert", 0x23D0}, {"Arrowvert", 0x2016}, {"backslash", U'\\'}, {"bracevert", 0x23AA},
    {"downarrow", 0x2193}, {"Downarrow", 0x21D3}, {"langle", 0x27E8}, {"lbrace", U'{'},
    {"lbrack", U'['}, {"lceil", 0x2308}, {"lfloor", 0x230A}, {"lgroup", 0x27EE},
    {"llbracket", 0x27E6}, {"lmoustache", 0x23B0}, {"lvert", U'|'}, {"lVert", 0x2016},
    {"rangle", 0x27E9}, {"rbrace", U'}'}, {"rbrack", U']'}, {"rceil", 0x2309},
    {"rfloor", 0x230B}, {"rgroup", 0x27EF}, {"rmoustache", 0x23B1}, {"rrbracket", 0x27E7},
    {"rvert", U'|'}, {"rVert", 0x2016}, {"uparrow", 0x2191}, {"Uparrow", 0x21D1},
    {"updownarrow", 0x2195}, {"Updownarrow", 0x21D5}, {"vert", U'|'}, {"Vert", 0x2016},
};

// TeX's inter-atom spacing: 0 none, 1 thin, 2 medium, 3 thick; negative only at level 0.
constexpr int8_t kSpacing[8][8] = {
    {0, 1, -2, -3, 0, 0, 0, -1},     {1, 1, 0, -3, 0, 0, 0, -1},
    {-2, -2, 0, 0, -2, 0, 0, -2},    {-3, -3, 0, 0, -3, 0, 0, -3},
    {0, 0, 0, 0, 0, 0, 0, 0},        {0, 1, -2, -3, 0, 0, 0, -1},
    {-1, -1, 0, -1, -1, -1, -1, -1}, {-1, 1, -2, -3, -1, 0, -1, -1},
};

// Generic linear search over any array of pairs keyed by .first; returns a pointer to the matching
// entry, or nullptr when absent, so callers test it in an if and read .second.
template <class Table>
auto find_in(const Table& table, std::string_view name) -> decltype(&table[0]) {
  for (const auto& entry : table) {
    if (entry.first == name) return &entry;
  }
  return nullptr;
}

// A character whose styled form is given by this pair instead of by base plus offset.
struct Exception {
  char32_t from, to;
};

constexpr Exception kBbExceptions[] = {{U'C', 0x2102}, {U'H', 0x210D}, {U'N', 0x2115},
                                       {U'P', 0x2119}, {U'Q', 0x211A}, {U'R', 0x211D},
                                       {U'Z', 0x2124}};
constexpr Exception kScriptExceptions[] = {
    {U'B', 0x212C}, {U'E', 0x2130}, {U'F', 0x2131}, {U'H', 0x210B}, {U'I', 0x2110}, {U'L', 0x2112},
    {U'M', 0x2133}, {U'R', 0x211B}, {U'e', 0x212F}, {U'g', 0x210A}, {U'o', 0x2134}};
constexpr Exception kFrakturExceptions[] = {{U'C', 0x212D}, {U'H', 0x210C}, {U'I', 0x2111},
                                            {U'R', 0x211C}, {U'Z', 0x2128}};

// Per-style starting code points for capitals, small letters and digits; a zero field leaves that
// group unchanged in styled_char.
struct AlphabetBase {
  char32_t capital, small, digit;  // 0: not mapped
  std::span<const Exception> exceptions;
};

AlphabetBase alphabet_base(Alphabet style) {
  switch (style) {
    case Alphabet::Default:
    // Default and It share the italic bases and have no digit base, so digits are returned
    // unchanged; styled_char adds the h and small-Greek rules for these two styles only.
    case Alphabet::It: return {0x1D434, 0x1D44E, 0, {}};
    case Alphabet::Rm: return {0, 0, 0, {}};
    case Alphabet::Bf: return {0x1D400, 0x1D41A, 0x1D7CE, {}};
    case Alphabet::BfIt: return {0x1D468, 0x1D482, 0, {}};
    case Alphabet::Bb: return {0x1D538, 0x1D552, 0x1D7D8, kBbExceptions};
    case Alphabet::Cal: return {0x1D49C, 0x1D4B6, 0, kScriptExceptions};
    case Alphabet::Frak: return {0x1D504, 0x1D51E, 0, kFrakturExceptions};
    case Alphabet::Sf: return {0x1D5A0, 0x1D5BA, 0x1D7E2, {}};
    case Alphabet::SfBf: return {0x1D5D4, 0x1D5EE, 0x1D7EC, {}};
    case Alphabet::Tt: return {0x1D670, 0x1D68A, 0x1D7F6, {}};
  }
  return {0, 0, 0, {}};
}

}  // namespace

std::optional<Symbol> symbol(std::string_view name) {
  // Built once, on the first call, by the immediately invoked lambda; C++ guarantees this static
  // is initialised exactly once even with concurrent callers.
  static const std::unordered_map<std::string_view, Symbol> table = [] {
    std::unordered_map<std::string_view, Symbol> map;
    // emplace keeps the first entry if a name were to repeat; the keys view string literals, so
    // they outlive the map.
    for (const auto& s : kSymbols) map.emplace(s.name, Symbol{s.code, s.cls});
    return map;
  }();
  const auto it = table.find(name);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// Returns the operator's code point, or nullopt for any name not in kLargeOperators.
std::optional<char32_t> large_operator(std::string_view name) {
  if (const auto* entry = find_in(kLargeOperators, name)) return entry->second;
  return std::nullopt;
}

bool is_function_name(std::string_view name) {
  return std::find(std::begin(kFunctionNames), std::end(kFunctionNames), name) !=
         std::end(kFunctionNames);
}

std::optional<Alphabet> alphabet_command(std::string_view name) {
  if (const auto* entry = find_in(kAlphabets, name)) return entry->second;
  return std::nullopt;
}

bool is_accent(std::string_view name) {
  return std::find(std::begin(kAccents), std::end(kAccents), name) != std::end(kAccents);
}

// Single-character names such as "(" resolve here too; "." returns itself, which make_delim reads
// as no delimiter.
std::optional<char32_t> delimiter(std::string_view name) {
  if (const auto* entry = find_in(kDelimiters, name)) return entry->second;
  return std::nullopt;
}

// Example: a table entry of -2 yields 2 + 2 = 4 eighteenths at level 0 and 0 at any deeper level;
// an entry of 1 yields 3 at every level.
int spacing_eighteenths(AtomClass prev, AtomClass cur, int level) {
  // Rows are the previous atom and columns the current one, both indexed by the enum's underlying
  // value, so AtomClass order must match the table.
  const int n = kSpacing[static_cast<int>(prev)][static_cast<int>(cur)];
  if (n == 0 || (n < 0 && level > 0)) return 0;
  // Magnitudes 1, 2 and 3 become 3, 4 and 5 eighteenths, the only non-zero results.
  return (n < 0 ? -n : n) + 2;
}

bool is_ascii_letter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }

// Covers one contiguous range, which styled_char shifts as a block into the italic range.
bool is_greek_small(char32_t c) { return c >= 0x03B1 && c <= 0x03C9; }

// ASCII letters, one range of capital Greek code points, the small Greek range, and six further
// single code points listed by value.
bool is_math_letter(char32_t c) {
  return is_ascii_letter(c) || (c >= 0x0391 && c <= 0x03A9) || is_greek_small(c) ||
         c == 0x03D1 || c == 0x03D5 || c == 0x03D6 || c == 0x03F0 || c == 0x03F1 || c == 0x03F5;
}

// True for ASCII digits, the listed ASCII punctuation and the extra code points; anything else,
// letters included, is false.
bool is_body_symbol(char32_t c) {
  static constexpr std::u32string_view ascii = U"!%'()+,./:;<=>?[\\]|";
  static constexpr char32_t others[] = {0x00AC, 0x00B0, 0x00B1, 0x00B7, 0x00D7, 0x00F7,
                                        0x2026, 0x2032, 0x2033, 0x2190, 0x2192, 0x2194,
                                        0x2202, 0x2212, 0x221E, 0x2248, 0x2260, 0x2261,
                                        0x2264, 0x2265};
  if (c >= U'0' && c <= U'9') return true;
  if (ascii.find(c) != std::u32string_view::npos) return true;
  return std::find(std::begin(others), std::end(others), c) != std::end(others);
}

// Example with Bf: 'c' returns the small base plus 2, and '7' the digit base plus 7; with Bb, a
// letter in kBbExceptions takes its listed code point first.
char32_t styled_char(char32_t c, Alphabet style) {
  const AlphabetBase base = alphabet_base(style);
  const bool italic = style == Alphabet::Default || style == Alphabet::It;
  // Exceptions are checked first, so they override both the italic rules and the base-plus-offset
  // arithmetic.
  for (const auto& e : base.exceptions) {
    if (e.from == c) return e.to;
  }
  if (italic) {
    // h is special-cased for the italic styles before the general a–z mapping, which would
    // otherwise handle it.
    if (c == U'h') return 0x210E;
    // Example: 0x03B3 is two past 0x03B1 and so maps to 0x1D6FE.
    if (is_greek_small(c)) return 0x1D6FC + (c - 0x03B1);
  }
  // Each group is mapped only when its base is non-zero; characters outside A–Z, a–z and 0–9, and
  // groups with a zero base, come back unchanged.
  if (base.capital != 0 && c >= U'A' && c <= U'Z') return base.capital + (c - U'A');
  if (base.small != 0 && c >= U'a' && c <= U'z') return base.small + (c - U'a');
  if (base.digit != 0 && c >= U'0' && c <= U'9') return base.digit + (c - U'0');
  return c;
}

}  // namespace veltrano::math
