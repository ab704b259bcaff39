/*
 * Reads a face's vertical metrics from its tables and scales them to points, behind a process-wide
 * cache keyed by font buffer address. read_raw_vmetrics parses in font units; font_vmetrics looks
 * up or fills the cache under its mutex, then scales and reorients the stored values on every
 * call.
 */
#include "text/vmetrics.hpp"

#include "core/error.hpp"
#include "fonts/harfbuzz.hpp"
#include "fonts/immortal.hpp"

#include <mutex>
#include <unordered_map>
#include <utility>

namespace veltrano::text {

namespace {

using fonts::BigEndian;
using fonts::FaceTable;

// Once full, the cache is emptied at the next miss rather than losing one entry at a time.
constexpr size_t cache_capacity = 64;

struct RawVMetricsCache {
  std::mutex mutex;
  // The buffer reference keeps its address from being reused by another font.
  std::unordered_map<const void*, std::pair<core::SharedBytes, RawVMetrics>> entries;
};

RawVMetricsCache& raw_vmetrics_cache() {
  static fonts::Immortal<RawVMetricsCache> cache;
  return cache.get();
}

}  // namespace

RawVMetrics read_raw_vmetrics(const core::FontData& font) {
  const fonts::HbFace face = fonts::open_face(font);
  if (!face) throw InternalError("invalid font data");
  const auto tag = [&](char a, char b, char c, char d) {
    return FaceTable(face.get(), HB_TAG(a, b, c, d));
  };
  const FaceTable hhea_table = tag('h', 'h', 'e', 'a'),
                  os2_table = tag('O', 'S', '/', '2'), post_table = tag('p', 'o', 's', 't');
  const BigEndian hhea{hhea_table.bytes()}, os2{os2_table.bytes()},
      post{post_table.bytes()};

  RawVMetrics m;
  m.units_per_em = static_cast<float>(hb_face_get_upem(face.get()));
  // OS/2 fields at their standard offsets: strikeout size and position at 26 and 28, fsSelection
  // at 62 whose bit 7 asks for the typographic metrics, typographic ascender, descender and gap at
  // 68 to 72, Windows ascent and descent at 74 and 76.
  const bool has_os2 = os2.has(0, 30);
  const bool has_typo = os2.has(68, 6), has_win = os2.has(74, 4);
  const int typo_ascender = has_typo ? os2.i16(68) : 0, typo_descender = has_typo ? os2.i16(70) : 0;
  const bool use_typo = has_typo && os2.has(62, 2) && (os2.u16(62) & 0x0080);
  if (use_typo) {
    m.ascender = typo_ascender;
    m.descender = typo_descender;
    m.line_gap = os2.i16(72);
  } else {
    int ascender = hhea.has(4, 6) ? hhea.i16(4) : 0;
    int descender = hhea.has(4, 6) ? hhea.i16(6) : 0;
    // A zero hhea value falls back to the typographic one, then to the Windows one, whose descent
    // is stored positive and so is negated.
    if (ascender == 0) ascender = typo_ascender != 0 ? typo_ascender : (has_win ? os2.u16(74) : 0);
    if (descender == 0) {
      descender = typo_descender != 0 ? typo_descender : (has_win ? -int{os2.u16(76)} : 0);
    }
    m.ascender = static_cast<float>(ascender);
    m.descender = static_cast<float>(descender);
    m.line_gap = hhea.has(8, 2) ? hhea.i16(8) : 0;
  }
  if (post.has(8, 4)) {
    m.underline_position = post.i16(8);
    m.underline_thickness = post.i16(10);
  } else {
    // Without post or OS/2 data the defaults scale with the em: at 1000 units the underline sits
    // at -100 and is 50 thick.
    m.underline_position = -0.1f * m.units_per_em;
    m.underline_thickness = 0.05f * m.units_per_em;
  }
  if (has_os2) {
    m.strikeout_position = os2.i16(28);
    m.strikeout_thickness = os2.i16(26);
  } else {
    m.strikeout_position = 0.25f * m.units_per_em;
    m.strikeout_thickness = 0.05f * m.units_per_em;
  }
  return m;
}

std::array<float, 7> font_vmetrics(const core::FontData& font, float size) {
  if (!font.bytes) throw InternalError("invalid font data");
  RawVMetricsCache& cache = raw_vmetrics_cache();
  const std::lock_guard lock(cache.mutex);
  const void* key = font.bytes.get();
  auto found = cache.entries.find(key);
  if (found == cache.entries.end()) {
    if (cache.entries.size() >= cache_capacity) cache.entries.clear();
    // Reading runs while the lock is held, so concurrent first calls for one buffer parse it only
    // once.
    found = cache.entries.emplace(key, std::pair{font.bytes, read_raw_vmetrics(font)}).first;
  }
  const RawVMetrics& m = found->second.second;
  const float s = size / m.units_per_em;
  // Signs flip for y down: a descender of -200 at 1000 units and size 10 becomes a descent of 2.
  return {m.ascender * s,           -m.descender * s,          m.line_gap * s,
          -m.underline_position * s, m.underline_thickness * s, -m.strikeout_position * s,
          m.strikeout_thickness * s};
}

size_t raw_vmetrics_cache_size() {
  RawVMetricsCache& cache = raw_vmetrics_cache();
  const std::lock_guard lock(cache.mutex);
  return cache.entries.size();
}

}  // namespace veltrano::text
