/*
 * Decodes and encodes UTF-8; the one-character decoder is the step that for_each_char and the
 * whole-text decoder repeat.
 */
#include "text/unicode.hpp"

#include <string>

namespace veltrano::text {

CharAt decode_utf8(std::string_view text, size_t offset) {
  // offset must be less than text.size(); the lead byte is read without a bounds check.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[offset + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, offset, 1};
  size_t length = 0;
  char32_t code = 0, minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    // Every error consumes exactly one byte, so decoding resumes at the next byte.
    return {0xFFFD, offset, 1};
  }
  if (text.size() - offset < length) return {0xFFFD, offset, 1};
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0xFFFD, offset, 1};
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, values past U+10FFFF and surrogates count as errors: C0 80 decodes to 0, below
  // the minimum 0x80, so it yields U+FFFD for C0 and again for the lone 80.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return {0xFFFD, offset, 1};
  }
  return {code, offset, length};
}

void append_utf8(std::string& out, char32_t code) {
  // The byte count depends only on the code's range: U+20AC becomes E2 82 AC.
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  // Each character takes at least one byte, so the byte count bounds the code-point count.
  out.reserve(text.size());
  for_each_char(text, [&](const CharAt& c) { out.push_back(c.code); });
  return out;
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : text) append_utf8(out, c);
  return out;
}

}  // namespace veltrano::text
