#include "math/engine.hpp"

#include <algorithm>

#include "math/segments.hpp"
#include "text/unicode.hpp"

namespace veltrano::math {

namespace {

constexpr float kMinChildSize = 4.0f;

float percent_or(const MathFont& font, MathConstant which, float fallback) {
  const int32_t percent = font.constant(which);
  return percent > 0 ? static_cast<float>(percent) / 100.0f : fallback;
}

}  // namespace

Engine::Engine(const MathFont& math_font, const MathFont* extra_font, const MathFontSet& font_set,
               std::string_view segment)
    : math(math_font), extra(extra_font), set(font_set), text(decode_utf8(segment)) {
  for (size_t i = 0; i < body.size(); ++i) body[i] = MathFont::parse(set.body[i]);
  symbol = MathFont::parse(set.symbol);
}

float Engine::script_scale() const {
  return percent_or(math, MathConstant::ScriptPercentScaleDown, 0.7f);
}

float Engine::script_script_scale() const {
  return percent_or(math, MathConstant::ScriptScriptPercentScaleDown, 0.5f);
}

ParseState Engine::child(const ParseState& state) const {
  ParseState out = state;
  out.display = false;
  if (state.level == 0) {
    out.size = state.size * script_scale();
  } else if (state.level == 1) {
    out.size = state.size * script_script_scale() / script_scale();
  }
  out.size = std::max(out.size, kMinChildSize);
  out.level = std::min(state.level + 1, 2);
  return out;
}

float Engine::index_size(const ParseState& state) const {
  const float size =
      state.level < 2 ? state.size * script_script_scale() / script_scale() : state.size;
  return std::max(size, kMinChildSize);
}

size_t Engine::next_bracket(size_t from) {
  if (next_bracket_.empty()) {
    next_bracket_.resize(text.size() + 1, text.size());
    for (size_t i = text.size(); i-- > 0;) {
      next_bracket_[i] = text[i] == U']' ? i : next_bracket_[i + 1];
    }
  }
  return next_bracket_[std::min(from, text.size())];
}

CommandToken read_command(const Engine& engine, size_t backslash) {
  const auto& text = engine.text;
  if (backslash + 1 >= text.size()) return {"", backslash + 1};
  const char32_t c = text[backslash + 1];
  if (!is_ascii_letter(c)) {
    std::string name;
    text::append_utf8(name, c);
    return {std::move(name), backslash + 2};
  }
  size_t p = backslash + 1;
  std::string name;
  while (p < text.size() && is_ascii_letter(text[p])) name += static_cast<char>(text[p++]);
  return {std::move(name), p};
}

size_t matching_brace(const Engine& engine, size_t start) {
  const auto& text = engine.text;
  int depth = 1;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] == U'\\') {
      ++i;  // an escaped brace does not nest
    } else if (text[i] == U'{') {
      ++depth;
    } else if (text[i] == U'}' && --depth == 0) {
      return i;
    }
  }
  return text.size();
}

namespace {

size_t skip_spaces(const Engine& engine, size_t pos, size_t end) {
  while (pos < end && engine.text[pos] == U' ') ++pos;
  return pos;
}

}  // namespace

ArgRange read_arg(const Engine& engine, size_t start, size_t end) {
  end = std::min(end, engine.text.size());
  const size_t pos = skip_spaces(engine, start, end);
  if (pos >= end) return {pos, pos, pos};
  const char32_t c = engine.text[pos];
  if (c == U'\\') {
    const size_t next = read_command(engine, pos).next;
    return {pos, next, next};
  }
  if (c == U'{') {
    const size_t close = matching_brace(engine, pos + 1);
    return {pos + 1, close, std::min(close + 1, engine.text.size())};
  }
  return {pos, pos + 1, pos + 1};
}

DelimToken read_delim(const Engine& engine, size_t start, size_t end) {
  end = std::min(end, engine.text.size());
  const size_t pos = skip_spaces(engine, start, end);
  if (pos >= end) return {U'.', pos, std::nullopt};
  if (engine.text[pos] == U'\\') {
    const CommandToken token = read_command(engine, pos);
    if (const auto delim = delimiter(token.name)) return {*delim, token.next, std::nullopt};
    return {U'.', token.next, token.name};
  }
  // A character stands for itself.
  return {engine.text[pos], pos + 1, std::nullopt};
}

RightMatch read_until_right(const Engine& engine, size_t start, size_t end) {
  end = std::min(end, engine.text.size());
  int depth = 0;
  size_t pos = start;
  while (pos < end) {
    if (engine.text[pos] != U'\\') {
      ++pos;
      continue;
    }
    const CommandToken token = read_command(engine, pos);
    if (token.name == "left") {
      ++depth;
    } else if (token.name == "right") {
      if (depth == 0) {
        return {start, pos, read_delim(engine, token.next, end)};
      }
      --depth;
    }
    pos = token.next;
  }
  return {start, end, {U'.', end, std::nullopt}};
}

}  // namespace veltrano::math
