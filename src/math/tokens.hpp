#pragma once

#include <optional>
#include <string>
#include "math/engine.hpp"

namespace veltrano::math {

// The tokenizer of a math segment. Every scan stays inside the segment text.

struct CommandToken {
  std::string name;
  size_t next;
};
CommandToken read_command(const Engine& engine, size_t backslash);

// Position of the first non-space at or after `pos`, or `end`.
size_t skip_spaces(const Engine& engine, size_t pos, size_t end);

struct ArgRange {
  size_t start, end, next;
};
ArgRange read_arg(const Engine& engine, size_t start, size_t end);

struct DelimToken {
  char32_t delim;  // '.' for none
  size_t next;
  std::optional<std::string> unknown;  // a command name that is no delimiter
};
DelimToken read_delim(const Engine& engine, size_t start, size_t end);

struct RightMatch {
  size_t body_start, body_end;
  DelimToken right;
};
RightMatch read_until_right(const Engine& engine, size_t start, size_t end);

// Position of the brace closing the group opened just before `start`, or the text end.
size_t matching_brace(const Engine& engine, size_t start);

}  // namespace veltrano::math
