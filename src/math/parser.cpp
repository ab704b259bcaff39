/*
 * Turns a range of the engine's code-point text into a list of Items by a recursive scan. Plain
 * characters become glyph boxes classed by char_class, braces recurse into groups, ^ and _ attach
 * scripts to the item before them, and backslash commands go to parse_command. parse_command tries
 * the named handlers first, then each family in order, and finally records the name as unknown.
 * Every handler reads its own arguments and returns the position after them, and the scan resumes
 * from there. engine.nesting counts the depth: parse_items raises it after its early returns and
 * lowers it before returning its list.
 */
#include "math/parser.hpp"

#include <algorithm>

#include "math/boxes.hpp"
#include "math/compose.hpp"
#include "math/stretchy.hpp"
#include "math/text_boxes.hpp"
#include "math/tokens.hpp"
#include "parallel/stop.hpp"
#include "text/unicode.hpp"

namespace veltrano::math {

namespace {

// Real formulas nest a handful of levels; beyond this the rest of a group is set as plain
// upright characters so that hostile input cannot exhaust the stack.
constexpr int kMaxNesting = 48;

// These change only the parse state or the previous item, so parse_items handles them before
// dispatch and they never reach parse_command.
constexpr std::string_view kStyleCommands[] = {"limits",     "nolimits",    "displaystyle",
                                               "textstyle",  "scriptstyle", "scriptscriptstyle"};

bool is_style_command(std::string_view name) {
  return std::find(std::begin(kStyleCommands), std::end(kStyleCommands), name) !=
         std::end(kStyleCommands);
}

// Only these ASCII characters get a class other than Ord; letters, digits and '!' treated as Close
// follow this table.
AtomClass char_class(char32_t c) {
  switch (c) {
    case U'!': case U')': case U']': return AtomClass::Close;
    case U'(': case U'[': return AtomClass::Open;
    case U'*': case U'+': case U'-': return AtomClass::Bin;
    case U',': case U';': return AtomClass::Punct;
    case U'<': case U'=': case U'>': return AtomClass::Rel;
    default: return AtomClass::Ord;
  }
}

// '*' and '-' are drawn as U+2217 and U+2212, while their atom class still comes from the ASCII
// character.
char32_t drawn_char(char32_t c) {
  if (c == U'*') return 0x2217;
  if (c == U'-') return 0x2212;
  return c;
}

// Both ends are clamped into the text, and end to at least start, so a bad range gives an empty
// view instead of throwing: start 5, end 3 on 10 code points yields an empty slice.
std::u32string_view slice(const Engine& engine, size_t start, size_t end) {
  const size_t n = engine.text.size();
  start = std::min(start, n);
  end = std::clamp(end, start, n);
  return std::u32string_view(engine.text).substr(start, end - start);
}

Item make_item(Layout layout, AtomClass cls, size_t next, uint8_t limits = 2) {
  Item item;
  item.layout = std::move(layout);
  item.cls = cls;
  item.next = next;
  item.limits = limits;
  return item;
}

// A space item has a width and no draws.
Item space_item(float width, size_t next) {
  Item item;
  item.layout.width = width;
  item.is_space = true;
  item.next = next;
  return item;
}

// sign is the position of the '^' or '_'. The nucleus is popped from the end of items, or is an
// empty Item when the script opens the list, so a bare '^2' still gets a box. Both scripts are
// parsed at the child state, and attach_scripts gets the parent size.
Item script_item(Engine& engine, std::vector<Item>& items, size_t sign, size_t end,
                 const ParseState& state) {
  Item nucleus = items.empty() ? Item{} : std::move(items.back());
  if (!items.empty()) items.pop_back();
  const ParseState child = engine.child(state);
  std::optional<Layout> sup, sub;
  const char32_t first_sign = engine.text[sign];
  const ArgRange first = read_arg(engine, sign + 1, end);
  (first_sign == U'^' ? sup : sub) = parse_box(engine, first.start, first.end, child);
  size_t next = first.next;
  // Only the opposite sign, after spaces, is taken as a second script. In x^a^b the second '^' is
  // left to the main loop, where this whole scripted item becomes its nucleus.
  const size_t look = skip_spaces(engine, next, end);
  const char32_t other = first_sign == U'^' ? U'_' : U'^';
  if (look < end && engine.text[look] == other) {
    const ArgRange second = read_arg(engine, look + 1, end);
    (other == U'^' ? sup : sub) = parse_box(engine, second.start, second.end, child);
    next = second.next;
  }
  Item item = attach_scripts(engine, std::move(nucleus), std::move(sup), std::move(sub),
                             state.size, state.display);
  // attach_scripts gets no text position, so next is set here from the last argument read.
  item.next = next;
  return item;
}

}  // namespace

Layout parse_box(Engine& engine, size_t start, size_t end, const ParseState& state) {
  // Parses the range and assembles its items into one box at the state's level and size.
  return assemble(parse_items(engine, start, end, state), state.level, state.size);
}

std::vector<Item> parse_items(Engine& engine, size_t start, size_t end, const ParseState& state) {
  std::vector<Item> items;
  // end is clamped to the text; an empty or reversed range returns no items without touching
  // nesting.
  end = std::min(end, engine.text.size());
  if (start >= end) return items;
  if (engine.nesting >= kMaxNesting) {
    // At the limit the whole remaining range becomes one upright Ord item whose next is end, so
    // nothing deeper is parsed.
    items.push_back(make_item(upright_run(engine, slice(engine, start, end), state.size),
                              AtomClass::Ord, end));
    return items;
  }
  ++engine.nesting;
  const bool top_level = engine.nesting == 1;
  // A copy, so \displaystyle and the like affect only the rest of this group and never the
  // caller's state.
  ParseState current = state;
  size_t pos = start;
  while (pos < end) {
    // A long label takes seconds; a call asked to stop notices between its top-level items.
    if (top_level) parallel::checkpoint();
    const char32_t c = engine.text[pos];
    if (c == U' ') {
      ++pos;
    } else if (c == U'\\') {
      const CommandToken token = read_command(engine, pos);
      if (is_style_command(token.name)) {
        if (token.name == "limits" || token.name == "nolimits") {
          // \limits and \nolimits mark only the item just before them: 1 for limits above and
          // below, 0 for beside. With no previous item they are dropped.
          if (!items.empty()) items.back().limits = token.name == "limits" ? 1 : 0;
        } else {
          // Only the display flag changes; \scriptstyle and \scriptscriptstyle clear it like
          // \textstyle and leave size and level as they are.
          current.display = token.name == "displaystyle";
        }
        pos = token.next;
        continue;
      }
      CommandResult result = parse_command(engine, pos, end, current);
      if (result.item) items.push_back(std::move(*result.item));
      // Taking the max with pos + 1 ensures progress even if a handler reports a position at or
      // before the backslash.
      pos = std::max(result.next, pos + 1);
    } else if (c == U'{') {
      const size_t close = matching_brace(engine, pos + 1);
      // close + 1 is clamped to the text size, so a close at the text end cannot put next past it.
      const size_t next = std::min(close + 1, engine.text.size());
      items.push_back(make_item(parse_box(engine, pos + 1, close, current), AtomClass::Ord, next));
      pos = next;
    } else if (c == U'^' || c == U'_') {
      Item item = script_item(engine, items, pos, end, current);
      // The same guard as for commands keeps the loop moving.
      pos = std::max(item.next, pos + 1);
      items.push_back(std::move(item));
    } else {
      items.push_back(make_item(styled_glyph_box(engine, drawn_char(c), current.style, current.size),
                                char_class(c), pos + 1));
      ++pos;
    }
  }
  --engine.nesting;
  return items;
}

namespace {

// Widths are fractions of the current size: \, at 10 pt gives 1.6667 pt, and \! a negative space
// of the same amount.
std::optional<float> space_width(std::string_view name) {
  if (name == " ") return 0.25f;
  if (name == "!") return -0.16667f;
  if (name == ",") return 0.16667f;
  if (name == ":") return 0.22222f;
  if (name == ";") return 0.27778f;
  if (name == "quad") return 1.0f;
  if (name == "qquad") return 2.0f;
  return std::nullopt;
}

bool is_hex_digit(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

// Only called on characters that passed is_hex_digit.
uint8_t hex_value(char32_t c) {
  if (c <= U'9') return static_cast<uint8_t>(c - U'0');
  if (c >= U'a') return static_cast<uint8_t>(c - U'a' + 10);
  return static_cast<uint8_t>(c - U'A' + 10);
}

// ASCII space, the controls 9 to 13 and the listed Unicode space and line separators are trimmed
// around a color.
bool is_trimmed_space(char32_t c) {
  return c == U' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::u32string_view trim(std::u32string_view s) {
  while (!s.empty() && is_trimmed_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_trimmed_space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

// Accepts rgb, rgba, rrggbb or rrggbbaa, with an optional leading '#' and spaces allowed around it
// and around the digits. Any other length or a non-hex character gives nothing.
std::optional<core::Color> parse_hex_color(std::u32string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == U'#') text = trim(text.substr(1));
  const size_t n = text.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), is_hex_digit)) return std::nullopt;
  const size_t digits = n <= 4 ? 1 : 2;
  auto component = [&](size_t i) -> uint8_t {
    // A single digit is widened by ×17, so 'f' becomes 255 and '8' becomes 136. Two digits read as
    // one byte: "ff" gives 15 × 16 + 15 = 255.
    if (digits == 1) return static_cast<uint8_t>(hex_value(text[i]) * 17);
    return static_cast<uint8_t>(hex_value(text[2 * i]) * 16 + hex_value(text[2 * i + 1]));
  };
  core::Color color{component(0), component(1), component(2), 255};
  // Without an alpha digit the color is opaque.
  if (n == 4 || n == 8) color.a = component(3);
  return color;
}

namespace {

// body_start is just after the name argument, body_end is the backslash of the matching \end, and
// next is just after that \end's argument.
struct Environment {
  std::string name;
  size_t body_start, body_end, next;
};

Environment find_environment(const Engine& engine, size_t after_begin, size_t end) {
  const ArgRange name = read_arg(engine, after_begin, end);
  // body_end and next start at end, so an environment without its \end runs to the end of the
  // range.
  Environment env{text::encode_utf8(slice(engine, name.start, name.end)), name.next, end, end};
  int depth = 0;
  size_t pos = name.next;
  while (pos < end) {
    if (engine.text[pos] != U'\\') {
      ++pos;
      continue;
    }
    const CommandToken token = read_command(engine, pos);
    // A nested \begin raises depth and skips its name argument.
    if (token.name == "begin") {
      ++depth;
      pos = read_arg(engine, token.next, end).next;
    } else if (token.name == "end") {
      const ArgRange arg = read_arg(engine, token.next, end);
      // The \end at depth 0 closes this environment whatever name its argument holds; the names
      // are never compared.
      if (depth == 0) {
        env.body_end = pos;
        env.next = arg.next;
        return env;
      }
      --depth;
      pos = arg.next;
    } else {
      // Any other command is stepped over whole via read_command.
      pos = token.next;
    }
  }
  env.body_end = end;
  return env;
}

using CellRange = std::pair<size_t, size_t>;

// Splits at '&' for cells and at a double backslash for rows, only outside braces. Any other
// backslash sequence is stepped over via read_command, so a character it consumes is not taken as
// a separator.
std::vector<std::vector<CellRange>> split_cells(const Engine& engine, size_t start, size_t end) {
  std::vector<std::vector<CellRange>> rows;
  std::vector<CellRange> row;
  const auto& text = engine.text;
  end = std::min(end, text.size());
  size_t cell_start = start, pos = start;
  int depth = 0;
  while (pos < end) {
    const char32_t c = text[pos];
    if (c == U'{') {
      ++depth, ++pos;
    } else if (c == U'}') {
      // An unbalanced '}' cannot push depth below zero.
      depth = std::max(depth - 1, 0), ++pos;
    } else if (c == U'\\') {
      if (depth == 0 && pos + 1 < end && text[pos + 1] == U'\\') {
        row.emplace_back(cell_start, pos);
        rows.push_back(std::move(row));
        row.clear();
        pos += 2;
        cell_start = pos;
      } else {
        pos = read_command(engine, pos).next;
      }
    } else if (c == U'&' && depth == 0) {
      row.emplace_back(cell_start, pos);
      cell_start = ++pos;
    } else {
      ++pos;
    }
  }
  // The last row is kept when it already has cells or when anything but spaces follows the last
  // separator, so a trailing row break adds no empty row; "a&b" followed by a row break gives one
  // row of two cells.
  const size_t rest = skip_spaces(engine, std::min(cell_start, end), end);
  if (!row.empty() || rest < end) {
    row.emplace_back(std::min(cell_start, end), end);
    rows.push_back(std::move(row));
  }
  return rows;
}

struct EnvDelims {
  char32_t left, right;
  bool left_align;
};

// '.' stands for no delimiter. Only cases aligns left and has a single left brace. Any name not
// listed, such as matrix, gets no delimiters.
EnvDelims environment_delims(std::string_view name) {
  if (name == "pmatrix") return {U'(', U')', false};
  if (name == "bmatrix") return {U'[', U']', false};
  if (name == "Bmatrix") return {U'{', U'}', false};
  if (name == "vmatrix") return {U'|', U'|', false};
  if (name == "Vmatrix") return {0x2016, 0x2016, false};
  if (name == "cases") return {U'{', U'.', true};
  return {U'.', U'.', false};
}

CommandResult environment_item(Engine& engine, size_t after_begin, size_t end,
                               const ParseState& state) {
  const Environment env = find_environment(engine, after_begin, end);
  std::vector<std::vector<Layout>> rows;
  for (const auto& row : split_cells(engine, env.body_start, env.body_end)) {
    std::vector<Layout> cells;
    for (const auto& [s, e] : row) cells.push_back(parse_box(engine, s, e, state));
    rows.push_back(std::move(cells));
  }
  // An environment with no rows still consumes through its \end and yields an empty Inner box.
  if (rows.empty()) return {make_item(Layout{}, AtomClass::Inner, env.next), env.next};
  const EnvDelims delims = environment_delims(env.name);
  Layout grid = make_grid(engine, std::move(rows), state.size, delims.left_align);
  // Delimiters are added when at least one side is drawn.
  if (delims.left != U'.' || delims.right != U'.') {
    grid = make_delim(engine, std::move(grid), delims.left, delims.right, state.size);
  }
  return {make_item(std::move(grid), AtomClass::Inner, env.next), env.next};
}

// Only draws without a color are set. Since the body is parsed first, an inner \textcolor keeps
// its own color under an outer one.
void color_draws(Layout& layout, core::Color color) {
  for (auto& d : layout.draws) {
    if (!d.color) d.color = color;
  }
}

// The box is padded by a tenth of the size on every side; at 10 pt it extends 1 pt beyond the
// width, ascent and depth. It goes at the front of the draw list, before the content.
void put_color_box(Layout& layout, core::Color color, float size) {
  const double pad = size * 0.1;
  Draw box = fill(rect_path(-pad, -(layout.ascent + pad), layout.width + pad, layout.depth + pad));
  box.color = color;
  layout.draws.insert(layout.draws.begin(), std::move(box));
}

void note_unknown(Engine& engine, const DelimToken& token) {
  if (token.unknown) engine.unknown.push_back(*token.unknown);
}

struct BigDelimiter {
  float height;  // of the delimiter, in units of the size
  AtomClass cls;
};

// \big, \Big, \bigg and \Bigg with their l, r and m forms, at plain TeX's heights.
std::optional<BigDelimiter> big_delimiter(std::string_view name) {
  // Longer stems are tried first, so "Bigg" and "bigg" are not read as "Big" or "big" with a 'g'
  // suffix. A matched stem with any other suffix returns nothing instead of trying shorter stems.
  constexpr std::pair<std::string_view, float> kSizes[] = {
      {"Bigg", 1.75f}, {"bigg", 1.45f}, {"Big", 1.15f}, {"big", 0.85f}};
  for (const auto& [stem, height] : kSizes) {
    if (!name.starts_with(stem)) continue;
    const std::string_view suffix = name.substr(stem.size());
    if (suffix.empty()) return BigDelimiter{height, AtomClass::Ord};
    if (suffix == "l") return BigDelimiter{height, AtomClass::Open};
    if (suffix == "r") return BigDelimiter{height, AtomClass::Close};
    if (suffix == "m") return BigDelimiter{height, AtomClass::Rel};
    return std::nullopt;
  }
  return std::nullopt;
}

// Every command handler takes the command's token and reads its own arguments up to `end`.
struct CommandCall {
  // These references point into parse_command's frame and are valid only for the handler call.
  Engine& engine;
  const CommandToken& token;
  size_t end;
  const ParseState& state;
};

CommandResult item_result(Layout layout, AtomClass cls, size_t next, uint8_t limits = 2) {
  return {make_item(std::move(layout), cls, next, limits), next};
}

// The command name is checked only for binom. \frac, \dfrac and \tfrac all take the ruled path,
// and binom drops the rule and wraps the result in parentheses as an Inner atom.
CommandResult fraction_command(const CommandCall& call) {
  Engine& engine = call.engine;
  const float size = call.state.size;
  const ArgRange a = read_arg(engine, call.token.next, call.end);
  const ArgRange b = read_arg(engine, a.next, call.end);
  // Both parts are parsed at the child state, while fraction gets the parent size.
  const ParseState child = engine.child(call.state);
  Layout num = parse_box(engine, a.start, a.end, child);
  Layout den = parse_box(engine, b.start, b.end, child);
  if (call.token.name == "binom") {
    Layout box = fraction(engine, std::move(num), std::move(den), size, false);
    return item_result(make_delim(engine, std::move(box), U'(', U')', size), AtomClass::Inner,
                       b.next);
  }
  return item_result(fraction(engine, std::move(num), std::move(den), size, true), AtomClass::Ord,
                     b.next);
}

CommandResult sqrt_command(const CommandCall& call) {
  Engine& engine = call.engine;
  const size_t end = call.end;
  std::optional<Layout> index;
  size_t arg_start = call.token.next;
  const size_t pos = skip_spaces(engine, arg_start, std::min(end, engine.text.size()));
  // An optional index is taken only when its closing ']' lies before end. Otherwise arg_start
  // stays just after the command and the '[' is left to read_arg.
  if (pos < end && engine.text[pos] == U'[') {
    // The index ends at the first ']' after the '[', with no brace matching.
    const size_t close = engine.next_bracket(pos + 1);
    if (close < end) {
      ParseState index_state = call.state;
      index_state.level = 2;
      // The index is forced to level 2. At level 0 and 10 pt, with 70 and 50 percent, its size is
      // 10 × 0.5 / 0.7 ≈ 7.14 pt.
      index_state.size = engine.index_size(call.state);
      index_state.display = false;
      index = parse_box(engine, pos + 1, close, index_state);
      arg_start = close + 1;
    }
  }
  const ArgRange arg = read_arg(engine, arg_start, end);
  Layout radicand = parse_box(engine, arg.start, arg.end, call.state);
  return item_result(make_radical(engine, std::move(radicand), std::move(index), call.state.size),
                     AtomClass::Ord, arg.next);
}

CommandResult left_command(const CommandCall& call) {
  Engine& engine = call.engine;
  // The left delimiter is read first. read_until_right then yields the body range and the closing
  // \right's delimiter, and unknown names on either side are recorded.
  const DelimToken left = read_delim(engine, call.token.next, call.end);
  note_unknown(engine, left);
  const RightMatch match = read_until_right(engine, left.next, call.end);
  Layout body = parse_box(engine, match.body_start, match.body_end, call.state);
  note_unknown(engine, match.right);
  Layout box = make_delim(engine, std::move(body), left.delim, match.right.delim, call.state.size);
  // The item resumes after the \right's delimiter, so that \right is not seen again by the main
  // loop.
  return item_result(std::move(box), AtomClass::Inner, match.right.next);
}

// A \right without its \left draws nothing.
CommandResult right_command(const CommandCall& call) {
  const DelimToken right = read_delim(call.engine, call.token.next, call.end);
  note_unknown(call.engine, right);
  return {std::nullopt, right.next};
}

// Covers \begin only; its \end is found by find_environment.
CommandResult environment_command(const CommandCall& call) {
  return environment_item(call.engine, call.token.next, call.end, call.state);
}

CommandResult text_command(const CommandCall& call) {
  const ArgRange a = read_arg(call.engine, call.token.next, call.end);
  return item_result(text_run(call.engine, slice(call.engine, a.start, a.end), call.state.size),
                     AtomClass::Ord, a.next);
}

CommandResult operatorname_command(const CommandCall& call) {
  const ArgRange a = read_arg(call.engine, call.token.next, call.end);
  return item_result(upright_run(call.engine, slice(call.engine, a.start, a.end), call.state.size),
                     AtomClass::Op, a.next);
}

// The body is always laid out. An unparsable color leaves it uncolored. \textcolor colors only
// draws without a color of their own, and \colorbox adds a filled padded box.
CommandResult color_command(const CommandCall& call) {
  Engine& engine = call.engine;
  const ArgRange color_arg = read_arg(engine, call.token.next, call.end);
  const ArgRange body_arg = read_arg(engine, color_arg.next, call.end);
  Layout body = parse_box(engine, body_arg.start, body_arg.end, call.state);
  if (const auto color = parse_hex_color(slice(engine, color_arg.start, color_arg.end))) {
    if (call.token.name == "textcolor") {
      color_draws(body, *color);
    } else {
      put_color_box(body, *color, call.state.size);
    }
  }
  return item_result(std::move(body), AtomClass::Ord, body_arg.next);
}

using CommandHandler = CommandResult (*)(const CommandCall&);

// Exact-name matches, tried before any family.
constexpr std::pair<std::string_view, CommandHandler> kNamedCommands[] = {
    {"frac", fraction_command},   {"dfrac", fraction_command},
    {"tfrac", fraction_command},  {"binom", fraction_command},
    {"sqrt", sqrt_command},       {"left", left_command},
    {"right", right_command},     {"begin", environment_command},
    {"text", text_command},       {"operatorname", operatorname_command},
    {"textcolor", color_command}, {"colorbox", color_command},
};

// The families below are recognised through their tables; a command belongs to at most one
// family and to none of the named commands above.
using FamilyHandler = std::optional<CommandResult> (*)(const CommandCall&);

std::optional<CommandResult> spacing_command(const CommandCall& call) {
  const auto width = space_width(call.token.name);
  if (!width) return std::nullopt;
  // Spacing commands take no argument, so next is the end of the token.
  return CommandResult{space_item(*width * call.state.size, call.token.next), call.token.next};
}

std::optional<CommandResult> big_delimiter_command(const CommandCall& call) {
  const auto big = big_delimiter(call.token.name);
  if (!big) return std::nullopt;
  Engine& engine = call.engine;
  const float size = call.state.size;
  const DelimToken delim = read_delim(engine, call.token.next, call.end);
  note_unknown(engine, delim);
  // A '.' delimiter, as in \big., draws nothing but still consumes the delimiter.
  if (delim.delim == U'.') return CommandResult{std::nullopt, delim.next};
  // The target height is big->height × size, so \Big at 10 pt asks for 11.5 pt; the axis height is
  // passed along.
  Layout box = stretchy_delim(engine, delim.delim, size, big->height * size, engine.axis(size));
  return item_result(std::move(box), big->cls, delim.next);
}

std::optional<CommandResult> function_name_command(const CommandCall& call) {
  const std::string& name = call.token.name;
  if (!is_function_name(name)) return std::nullopt;
  // Each byte of the name becomes one code point, which matches its characters when they are
  // ASCII.
  const std::u32string letters(name.begin(), name.end());
  return item_result(upright_run(call.engine, letters, call.state.size), AtomClass::Op,
                     call.token.next);
}

std::optional<CommandResult> alphabet_command_item(const CommandCall& call) {
  const auto alphabet = alphabet_command(call.token.name);
  if (!alphabet) return std::nullopt;
  const ArgRange a = read_arg(call.engine, call.token.next, call.end);
  ParseState styled = call.state;
  // Only the argument gets the new alphabet; the surrounding state is untouched.
  styled.style = *alphabet;
  return item_result(parse_box(call.engine, a.start, a.end, styled), AtomClass::Ord, a.next);
}

std::optional<CommandResult> accent_command(const CommandCall& call) {
  if (!is_accent(call.token.name)) return std::nullopt;
  const ArgRange a = read_arg(call.engine, call.token.next, call.end);
  Layout body = parse_box(call.engine, a.start, a.end, call.state);
  return item_result(make_accent(call.token.name, std::move(body), call.state.size),
                     AtomClass::Ord, a.next);
}

std::optional<CommandResult> large_operator_command(const CommandCall& call) {
  const auto op = large_operator(call.token.name);
  if (!op) return std::nullopt;
  return item_result(op_glyph(call.engine, *op, call.state.size, call.state.display), AtomClass::Op,
                     call.token.next, is_integral(*op) ? 0 : 2);
}

std::optional<CommandResult> symbol_command(const CommandCall& call) {
  const auto sym = symbol(call.token.name);
  if (!sym) return std::nullopt;
  return item_result(styled_glyph_box(call.engine, sym->code, call.state.style, call.state.size),
                     sym->cls, call.token.next, is_integral(sym->code) ? 0 : 2);
}

// Families are tried in this order, and the first that returns a result wins.
constexpr FamilyHandler kCommandFamilies[] = {
    spacing_command,       big_delimiter_command, function_name_command, alphabet_command_item,
    accent_command,        large_operator_command, symbol_command,
};

// An unknown command is listed and set as its upright letters.
CommandResult unknown_command(const CommandCall& call) {
  // The name is recorded before its letters are drawn as an Ord item.
  call.engine.unknown.push_back(call.token.name);
  Layout letters = upright_run(call.engine, text::decode_utf8(call.token.name), call.state.size);
  return item_result(std::move(letters), AtomClass::Ord, call.token.next);
}

}  // namespace

// backslash is the position of the '\'. The returned next may fail to advance, and parse_items
// guards against that.
CommandResult parse_command(Engine& engine, size_t backslash, size_t end, const ParseState& state) {
  const CommandToken token = read_command(engine, backslash);
  const CommandCall call{engine, token, end, state};
  for (const auto& [name, handler] : kNamedCommands) {
    if (name == token.name) return handler(call);
  }
  for (const FamilyHandler family : kCommandFamilies) {
    if (auto result = family(call)) return std::move(*result);
  }
  return unknown_command(call);
}

}  // namespace veltrano::math
