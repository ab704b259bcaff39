/*
 * Decides whether a font maps a character by parsing its cmap table: the constructor keeps a byte
 * span per Unicode subtable, and covers asks each subtable's format reader in turn. The readers
 * check every read through BigEndian and return glyph 0 for anything out of range, so a damaged
 * table only makes characters look uncovered.
 */
#include "text/coverage.hpp"

#include "fonts/font_cache.hpp"
#include "text/unicode.hpp"

#include <algorithm>
#include <unordered_set>

namespace veltrano::text {

namespace {

using fonts::BigEndian;

// Platform 0 is Unicode; platform 3 encodings 1 and 10 are the Windows BMP and full-repertoire
// tables.
bool is_unicode_encoding(uint16_t platform, uint16_t encoding) {
  return platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
}

uint32_t glyph_in_format0(BigEndian t, char32_t c) {
  if (c > 0xFF || !t.has(6 + c, 1)) return 0;
  return t.u8(6 + c);
}

// High-byte mapping: subheader 0 serves single-byte codes, others are chosen by the high byte.
uint32_t glyph_in_format2(BigEndian t, char32_t c) {
  if (c > 0xFFFF || !t.has(6, 512)) return 0;
  const uint32_t high = c >> 8, low = c & 0xFF;
  // Each key holds its subheader's byte offset, 8 bytes per subheader; the subheaders begin at
  // 518, right after the 512-byte key array.
  const size_t header = c < 0x100 ? 0 : t.u16(6 + 2 * high) / 8;
  const size_t header_at = 518 + 8 * header;
  if (!t.has(header_at, 8)) return 0;
  const uint32_t first = t.u16(header_at), count = t.u16(header_at + 2);
  const int32_t delta = t.i16(header_at + 4);
  const uint32_t range_offset = t.u16(header_at + 6);
  if (low < first || low >= first + count) return 0;
  // The range offset counts from its own field, at header_at + 6.
  const size_t glyph_at = header_at + 6 + range_offset + 2 * (low - first);
  if (!t.has(glyph_at, 2)) return 0;
  const uint32_t glyph = t.u16(glyph_at);
  if (glyph == 0) return 0;
  return static_cast<uint32_t>((static_cast<int32_t>(glyph) + delta) & 0xFFFF);
}

uint32_t glyph_in_format4(BigEndian t, char32_t c) {
  if (c > 0xFFFF || !t.has(6, 2)) return 0;
  const size_t segments = t.u16(6) / 2;
  // The end codes start at 14, then a 2-byte pad, so starts, deltas and range offsets each follow
  // 2 * segments bytes later; checking the last array's end checks all four.
  const size_t ends = 14, starts = 16 + 2 * segments, deltas = starts + 2 * segments,
               range_offsets = deltas + 2 * segments;
  if (!t.has(range_offsets, 2 * segments)) return 0;
  // The first segment whose end is at or after c.
  size_t lo = 0, hi = segments;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (t.u16(ends + 2 * mid) < c) lo = mid + 1; else hi = mid;
  }
  if (lo == segments) return 0;
  const uint32_t start = t.u16(starts + 2 * lo);
  if (c < start) return 0;
  const uint32_t delta = t.u16(deltas + 2 * lo);
  const uint32_t range_offset = t.u16(range_offsets + 2 * lo);
  // With no range offset the glyph is the code plus delta modulo 65536, e.g. 0x41 with delta
  // 0xFFE3 gives 0x24.
  if (range_offset == 0) return (c + delta) & 0xFFFF;
  const size_t glyph_at = range_offsets + 2 * lo + range_offset + 2 * (c - start);
  if (!t.has(glyph_at, 2)) return 0;
  const uint32_t glyph = t.u16(glyph_at);
  return glyph == 0 ? 0 : (glyph + delta) & 0xFFFF;
}

uint32_t glyph_in_format6(BigEndian t, char32_t c) {
  if (!t.has(6, 4)) return 0;
  const uint32_t first = t.u16(6), count = t.u16(8);
  if (c < first || c - first >= count || !t.has(10 + 2 * (c - first), 2)) return 0;
  return t.u16(10 + 2 * (c - first));
}

uint32_t glyph_in_format10(BigEndian t, char32_t c) {
  if (!t.has(12, 8)) return 0;
  const uint32_t first = t.u32(12), count = t.u32(16);
  if (c < first || c - first >= count) return 0;
  const size_t at = 20 + 2 * size_t{c - first};
  return t.has(at, 2) ? t.u16(at) : 0;
}

// Formats 12 (sequential groups) and 13 (many-to-one groups).
uint32_t glyph_in_groups(BigEndian t, char32_t c, bool constant) {
  if (!t.has(12, 4)) return 0;
  // Groups of 12 bytes (start, end, glyph) follow byte 16; the stated count is capped by what the
  // data holds.
  const size_t groups = std::min<size_t>(t.u32(12), (t.data.size() - 16) / 12);
  size_t lo = 0, hi = groups;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (t.u32(16 + 12 * mid + 4) < c) lo = mid + 1; else hi = mid;
  }
  if (lo == groups) return 0;
  const size_t at = 16 + 12 * lo;
  const uint32_t start = t.u32(at);
  if (c < start) return 0;
  const uint32_t glyph = t.u32(at + 8);
  return constant ? glyph : glyph + (c - start);
}

uint32_t glyph_in_subtable(BigEndian t, char32_t c) {
  switch (t.u16(0)) {
    case 0: return glyph_in_format0(t, c);
    case 2: return glyph_in_format2(t, c);
    case 4: return glyph_in_format4(t, c);
    case 6: return glyph_in_format6(t, c);
    case 10: return glyph_in_format10(t, c);
    case 12: return glyph_in_groups(t, c, false);
    case 13: return glyph_in_groups(t, c, true);
    default: return 0;
  }
}

}  // namespace

// font_ is declared before cmap_, so the face exists when cmap_ is built; a face that could not be
// opened gives the empty face and hence no subtables.
Coverage::Coverage(const core::FontData& font)
    : font_(fonts::cached_font(font)),
      cmap_(font_ ? hb_font_get_face(font_.get()) : hb_face_get_empty(),
            HB_TAG('c', 'm', 'a', 'p')) {
  const BigEndian cmap{cmap_.bytes()};
  if (!cmap.has(0, 4)) return;
  const size_t count = cmap.u16(2);
  // Records of 8 bytes (platform, encoding, offset) follow byte 4; the loop stops at the first
  // record that does not fit.
  for (size_t i = 0; i < count && cmap.has(4 + 8 * i, 8); ++i) {
    const size_t record = 4 + 8 * i;
    const uint32_t offset = cmap.u32(record + 4);
    if (!is_unicode_encoding(cmap.u16(record), cmap.u16(record + 2)) || !cmap.has(offset, 2)) {
      continue;
    }
    subtables_.push_back(cmap.data.subspan(offset));
  }
}

bool Coverage::covers(char32_t c) const {
  return std::any_of(subtables_.begin(), subtables_.end(), [c](std::span<const uint8_t> table) {
    return glyph_in_subtable(BigEndian{table}, c) != 0;
  });
}

std::vector<char32_t> missing_glyphs(const Coverage& coverage, std::string_view text) {
  std::vector<char32_t> missing;
  // A set beside the list keeps long texts with many distinct characters linear.
  std::unordered_set<char32_t> seen;
  for_each_char(text, [&](CharAt c) {
    // Neutral characters and repeats are skipped before the lookup, so each distinct character is
    // looked up once; malformed bytes are looked up as U+FFFD.
    if (is_neutral(c.code) || !seen.insert(c.code).second) return;
    if (!coverage.covers(c.code)) missing.push_back(c.code);
  });
  return missing;
}

std::vector<char32_t> missing_glyphs(const core::FontData& font, std::string_view text) {
  return missing_glyphs(Coverage(font), text);
}

}  // namespace veltrano::text
