/*
 * Formats numbers, colours and base64 for SVG text, each function appending to the caller's
 * string. Fixed-precision numbers go through core::write_fixed with three decimals, while the
 * shortest form comes from std::to_chars once non-finite values have been spelled by name.
 */
#include "svg/format.hpp"

#include <charconv>
#include <cmath>

#include "core/fixed_decimal.hpp"
#include "text/unicode.hpp"

namespace veltrano::svg {

namespace {

// Non-finite values have no decimal form; they are spelled the way our formats read them back.
bool append_non_finite(std::string& out, double value) {
  // A null name marks a finite value, which the caller then formats as a decimal.
  const char* name = core::non_finite_name(value);
  if (name != nullptr) out += name;
  return name != nullptr;
}

constexpr size_t number_buffer = core::max_fixed_chars;

template <class T, class... Format>
void append_chars(std::string& out, T value, Format... format) {
  char buffer[number_buffer];
  // Fixed format without a precision gives the shortest digits that read back to the same value.
  const auto result = std::to_chars(buffer, buffer + number_buffer, value, format...);
  out.append(buffer, result.ptr);
}

constexpr char hex_digits[] = "0123456789abcdef";

}  // namespace

void append_fixed(std::string& out, double value) {
  char buffer[core::max_fixed_chars];
  out.append(buffer, core::write_fixed(buffer, value, 3));
}

void append_short(std::string& out, double value) {
  if (append_non_finite(out, value)) return;
  append_chars(out, value, std::chars_format::fixed);
}

void append_short(std::string& out, float value) {
  if (append_non_finite(out, value)) return;
  append_chars(out, value, std::chars_format::fixed);
}

void append_hex_color(std::string& out, core::Color color) {
  out += '#';
  for (const uint8_t c : {color.r, color.g, color.b}) {
    // High nibble first, so 0xA5 becomes "a5".
    out += hex_digits[c >> 4];
    out += hex_digits[c & 15];
  }
}

// For example, 128 gives 0.50196, written "0.502".
void append_opacity(std::string& out, uint8_t alpha) { append_fixed(out, alpha / 255.0); }

void append_base64(std::string& out, std::span<const uint8_t> data) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const size_t start = out.size();
  // Room for every group of three input bytes, rounded up: 4 bytes take 8 characters.
  out.resize(start + (data.size() + 2) / 3 * 4);
  char* dst = out.data() + start;
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    // Three bytes form 24 bits, read out as four 6-bit alphabet indices.
    const uint32_t v = uint32_t{data[i]} << 16 | uint32_t{data[i + 1]} << 8 | data[i + 2];
    *dst++ = alphabet[v >> 18];
    *dst++ = alphabet[(v >> 12) & 63];
    *dst++ = alphabet[(v >> 6) & 63];
    *dst++ = alphabet[v & 63];
  }
  const size_t rest = data.size() - i;
  if (rest > 0) {
    // Missing bytes count as zero; one leftover byte ends in "==", two end in "=".
    const uint32_t v = uint32_t{data[i]} << 16 | (rest == 2 ? uint32_t{data[i + 1]} << 8 : 0);
    *dst++ = alphabet[v >> 18];
    *dst++ = alphabet[(v >> 12) & 63];
    *dst++ = rest == 2 ? alphabet[(v >> 6) & 63] : '=';
    *dst++ = '=';
  }
}

}  // namespace veltrano::svg
