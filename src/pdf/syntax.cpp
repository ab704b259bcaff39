/*
 * Writes PDF's lexical pieces into a std::string: numbers in thousandths, names with #xx escapes,
 * and text strings either as literals or as UTF-16BE hex. Numbers go through thousandths, so
 * put_number and as_written agree on the value a reader sees.
 */
#include "pdf/syntax.hpp"

#include <charconv>
#include <cmath>

#include "text/unicode.hpp"
#include "text/xml_escape.hpp"

namespace veltrano::pdf {

namespace {

constexpr double number_limit = 1e12;

// v == v is false only for NaN. Clamping before scaling keeps the product at most 1e15, well
// inside long long.
long long thousandths(double v) {
  if (!(v == v)) return 0;
  return std::llround(std::fmin(std::fmax(v, -number_limit), number_limit) * 1000.0);
}

}  // namespace

double as_written(double v) { return static_cast<double>(thousandths(v)) / 1000.0; }

// Example: -2.5 gives milli -2500; "-2" is written, then frac 500 becomes ".500", trimmed to ".5".
// -0.0004 rounds to milli 0 and is written as "0".
void put_number(std::string& out, double v) {
  const long long milli = thousandths(v);
  if (milli == 0) {
    out += '0';
    return;
  }
  unsigned long long magnitude = milli < 0 ? static_cast<unsigned long long>(-milli)
                                           : static_cast<unsigned long long>(milli);
  char buf[24];
  size_t len = 0;
  if (milli < 0) buf[len++] = '-';
  // len becomes the end of the integer digits measured from buf, so it includes the minus sign.
  len = static_cast<size_t>(std::to_chars(buf + len, buf + sizeof buf, magnitude / 1000).ptr - buf);
  out.append(buf, len);
  unsigned frac = static_cast<unsigned>(magnitude % 1000);
  if (frac == 0) return;
  char digits[4] = {'.', static_cast<char>('0' + frac / 100), static_cast<char>('0' + frac / 10 % 10),
                    static_cast<char>('0' + frac % 10)};
  size_t digit_len = 4;
  while (digits[digit_len - 1] == '0') --digit_len;
  out.append(digits, digit_len);
}

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

bool is_regular_name_char(unsigned char c) {
  if (c <= 0x20 || c >= 0x7f) return false;
  switch (c) {
    case '#': case '/': case '%': case '(': case ')': case '<': case '>':
    case '[': case ']': case '{': case '}':
      return false;
    default:
      return true;
  }
}

// Code points above the BMP become a surrogate pair. Example: U+1F600 minus 0x10000 is 0xF600,
// giving D83D then DE00.
void put_utf16_units(std::string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    put_hex16(out, static_cast<uint16_t>(0xD800 + (cp >> 10)));
    put_hex16(out, static_cast<uint16_t>(0xDC00 + (cp & 0x3ff)));
  } else {
    put_hex16(out, static_cast<uint16_t>(cp));
  }
}

}  // namespace

void put_name(std::string& out, std::string_view name) {
  out += '/';
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_regular_name_char(c)) {
      out += ch;
    } else {
      out += '#';
      out += hex_digits[c >> 4];
      out += hex_digits[c & 0xf];
    }
  }
}

void put_hex16(std::string& out, uint16_t v) {
  out += hex_digits[(v >> 12) & 0xf];
  out += hex_digits[(v >> 8) & 0xf];
  out += hex_digits[(v >> 4) & 0xf];
  out += hex_digits[v & 0xf];
}

void put_utf16_hex(std::string& out, std::string_view utf8) {
  text::for_each_char(utf8, [&](const text::CharAt& c) { put_utf16_units(out, c.code); });
}

// Any byte outside 0x20..0x7E, newline included, switches the whole string to hex. The literal
// form backslash-escapes parentheses and backslash.
void put_text_string(std::string& out, std::string_view utf8) {
  bool printable = true;
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7f) printable = false;
  }
  if (printable) {
    out += '(';
    for (const char ch : utf8) {
      if (ch == '(' || ch == ')' || ch == '\\') out += '\\';
      out += ch;
    }
    out += ')';
    return;
  }
  out += "<FEFF";
  put_utf16_hex(out, utf8);
  out += '>';
}

std::string xml_escape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  text::append_xml_escaped(out, utf8, text::Apostrophe::Entity);
  return out;
}

}  // namespace veltrano::pdf
