#include "pdf/syntax.hpp"

#include <charconv>
#include <cmath>

namespace veltrano::pdf {

namespace {

constexpr double number_limit = 1e12;

long long thousandths(double v) {
  if (!(v == v)) return 0;
  return std::llround(std::fmin(std::fmax(v, -number_limit), number_limit) * 1000.0);
}

}  // namespace

double as_written(double v) { return static_cast<double>(thousandths(v)) / 1000.0; }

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

void put_utf16_units(std::string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    put_hex16(out, static_cast<uint16_t>(0xD800 + (cp >> 10)));
    put_hex16(out, static_cast<uint16_t>(0xDC00 + (cp & 0x3ff)));
  } else {
    put_hex16(out, static_cast<uint16_t>(cp));
  }
}

void put_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

}  // namespace

char32_t next_code_point(std::string_view s, size_t& pos) {
  constexpr char32_t replacement = 0xFFFD;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  size_t extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1f, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0f, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    ++pos;
    return replacement;
  }
  if (pos + extra >= s.size()) {
    ++pos;
    return replacement;
  }
  for (size_t i = 1; i <= extra; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) {
      ++pos;
      return replacement;
    }
    cp = (cp << 6) | (byte(pos + i) & 0x3f);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return replacement;
  }
  pos += extra + 1;
  return cp;
}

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
  for (size_t pos = 0; pos < utf8.size();) put_utf16_units(out, next_code_point(utf8, pos));
}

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
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = next_code_point(utf8, pos);
    switch (cp) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') break;
        if (cp == 0xFFFE || cp == 0xFFFF) break;
        put_utf8(out, cp);
    }
  }
  return out;
}

}  // namespace veltrano::pdf
