/*
 * Assigns each glyph of a shaped run the byte range of run text it stands for, one cluster at a
 * time. A cluster of several glyphs is first tried as one nominal glyph per character, which needs
 * the run's font, opened at most once. When that fails, or the cluster has a single glyph, the
 * last glyph takes the cluster's whole text.
 */
#include "pdf/glyph_text.hpp"

#include <algorithm>
#include <string_view>

#include "fonts/harfbuzz.hpp"
#include "text/clusters.hpp"
#include "text/unicode.hpp"

namespace veltrano::pdf {

namespace {

// Gives each glyph of the cluster the character whose nominal glyph it is; false when the
// glyphs and characters do not pair up one to one.
bool split_by_character(const core::GlyphRun& run, hb_font_t* font, const text::GlyphCluster& cluster,
                        std::vector<TextRange>& ranges) {
  if (font == nullptr) return false;
  const std::string_view text(run.text);
  std::vector<TextRange> found(cluster.count);
  std::vector<bool> taken(cluster.count, false);
  size_t characters = 0;
  for (size_t pos = cluster.text_start; pos < cluster.text_end;) {
    const text::CharAt c = text::decode_utf8(text, pos);
    pos += c.length;
    hb_codepoint_t glyph = 0;
    // Fails as soon as the characters outnumber the glyphs or a character has no nominal glyph in
    // the font.
    if (++characters > cluster.count || !hb_font_get_nominal_glyph(font, c.code, &glyph)) return false;
    size_t k = 0;
    while (k < cluster.count && (taken[k] || run.glyphs[cluster.first + k].glyph_id != glyph)) ++k;
    if (k == cluster.count) return false;
    taken[k] = true;
    found[k] = {static_cast<uint32_t>(c.offset), static_cast<uint32_t>(std::min<size_t>(pos, cluster.text_end))};
  }
  if (characters != cluster.count) return false;
  // ranges is written only on success, so a failed split leaves the fallback to fill the whole
  // cluster.
  std::copy(found.begin(), found.end(), ranges.begin() + static_cast<std::ptrdiff_t>(cluster.first));
  return true;
}

}  // namespace

std::vector<TextRange> glyph_text_ranges(const core::GlyphRun& run) {
  std::vector<TextRange> ranges(run.glyphs.size());
  fonts::HbFont font;  // opened for the first cluster of several glyphs
  for (const text::GlyphCluster& cluster : text::glyph_clusters(run)) {
    if (cluster.count > 1) {
      if (!font) font = fonts::open_font(run.font);
      if (split_by_character(run, font.get(), cluster, ranges)) continue;
    }
    for (size_t k = 0; k < cluster.count; ++k) {
      ranges[cluster.first + k] = {cluster.text_start, cluster.text_start};
    }
    // Example: a cluster spanning bytes 4–6 drawn as two glyphs that do not split gives {4, 4} to
    // the first glyph and {4, 6} to the second.
    ranges[cluster.first + cluster.count - 1] = {cluster.text_start, cluster.text_end};
  }
  return ranges;
}

}  // namespace veltrano::pdf
