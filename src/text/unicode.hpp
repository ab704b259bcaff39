#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltrano::text {

// One decoded character and where its bytes sit in the text.
struct CharAt {
  char32_t code = 0;
  size_t offset = 0;
  size_t length = 0;
};

// Decodes the UTF-8 character starting at `offset`. Malformed bytes (which text from Python
// never holds) decode one at a time as U+FFFD.
CharAt decode_utf8(std::string_view text, size_t offset);

// Calls f(CharAt) for every character of `text` in order.
template <class F>
void for_each_char(std::string_view text, F&& f) {
  for (size_t offset = 0; offset < text.size();) {
    const CharAt c = decode_utf8(text, offset);
    f(c);
    offset += c.length;
  }
}

// Appends the UTF-8 form of `code`.
void append_utf8(std::string& out, char32_t code);

// The code points of a whole text (malformed bytes as U+FFFD, one each) and back.
std::u32string decode_utf8(std::string_view text);
std::string encode_utf8(std::u32string_view text);

// White_Space characters and C0/C1 controls: they never decide which face draws a run and are
// never reported missing.
constexpr bool is_neutral(char32_t c) {
  return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace veltrano::text
