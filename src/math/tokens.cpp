/*
 * Scans the engine's segment text as UTF-32 code points. Every reader returns the span it consumed
 * and the position after it, so callers chain the readers. read_until_right combines read_command
 * and read_delim to find the \right that pairs with an already open \left, skipping nested pairs.
 */
#include "math/tokens.hpp"

#include <algorithm>

#include "text/unicode.hpp"

namespace veltrano::math {

CommandToken read_command(const Engine& engine, size_t backslash) {
  const auto& text = engine.text;
  // A backslash at the very end yields an empty name, and next lands just past the text.
  if (backslash + 1 >= text.size()) return {"", backslash + 1};
  const char32_t c = text[backslash + 1];
  // A non-letter after the backslash forms a one-character command name, so exactly two positions
  // are consumed.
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
  // An unclosed group reports the text end, so callers treat it as running to the end.
  return text.size();
}

size_t skip_spaces(const Engine& engine, size_t pos, size_t end) {
  while (pos < end && engine.text[pos] == U' ') ++pos;
  return pos;
}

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
    // The body excludes the braces. next is clamped so that an unclosed group gives next equal to
    // the text size rather than one past it.
    return {pos + 1, close, std::min(close + 1, engine.text.size())};
  }
  // Any other character is a one-position argument: in x^2 the argument is just "2".
  return {pos, pos + 1, pos + 1};
}

DelimToken read_delim(const Engine& engine, size_t start, size_t end) {
  end = std::min(end, engine.text.size());
  const size_t pos = skip_spaces(engine, start, end);
  // With nothing left, '.' means no delimiter.
  if (pos >= end) return {U'.', pos, std::nullopt};
  if (engine.text[pos] == U'\\') {
    const CommandToken token = read_command(engine, pos);
    if (const auto delim = delimiter(token.name)) return {*delim, token.next, std::nullopt};
    // An unknown command still consumes its name, and the name is returned so the caller can
    // report it.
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
      // A nested \left must be closed by its own \right before one can close the outer pair, so
      // depth counts the nested pairs still open.
      ++depth;
    } else if (token.name == "right") {
      if (depth == 0) {
        return {start, pos, read_delim(engine, token.next, end)};
      }
      --depth;
    }
    pos = token.next;
  }
  // With no matching \right, the body runs to end and the closing delimiter is none.
  return {start, end, {U'.', end, std::nullopt}};
}

}  // namespace veltrano::math
