#pragma once

// Lexical pieces of PDF files: numbers, names, strings and the text encodings they need.

#include <cstdint>
#include <string>
#include <string_view>

namespace veltrano::pdf {

// The value a reader sees after put_number: NaN as 0, clamped to ±1e12, three decimals.
double as_written(double v);

// Appends `v` rounded to three decimals, trailing zeros and a lone "-0" dropped. Values
// beyond ±1e12 are clamped; callers skip non-finite geometry before it gets here (NaN → 0).
void put_number(std::string& out, double v);

// Appends a space followed by the number: the separator of operands in content streams.
inline void put_operand(std::string& out, double v) {
  out += ' ';
  put_number(out, v);
}

// Appends `/name`, escaping every byte outside the regular characters as #xx.
void put_name(std::string& out, std::string_view name);

// Appends a text string: a literal (...) for printable ASCII, else UTF-16BE hex with a BOM.
// Invalid UTF-8 becomes U+FFFD.
void put_text_string(std::string& out, std::string_view utf8);

// Appends the UTF-16BE code units of `utf8` as upper-case hex digits (invalid bytes → U+FFFD).
void put_utf16_hex(std::string& out, std::string_view utf8);

// Appends `v` as four upper-case hex digits.
void put_hex16(std::string& out, uint16_t v);

// Escapes &, <, >, " and ' for XML text and attribute values; invalid UTF-8 → U+FFFD and
// control characters that XML 1.0 forbids are dropped.
std::string xml_escape(std::string_view utf8);

}  // namespace veltrano::pdf
