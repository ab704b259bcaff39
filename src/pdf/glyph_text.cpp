#include "pdf/glyph_text.hpp"

#include <algorithm>
#include <string_view>

#include "fonts/harfbuzz.hpp"
#include "pdf/syntax.hpp"

namespace veltrano::pdf {

namespace {

// Gives each glyph of the cluster the character whose nominal glyph it is; false when the
// glyphs and characters do not pair up one to one.
bool split_by_character(const core::GlyphRun& run, hb_font_t* font, std::span<const size_t> members,
                        TextRange cluster, std::vector<TextRange>& ranges) {
  if (font == nullptr) return false;
  const std::string_view text(run.text);
  std::vector<TextRange> found(members.size());
  std::vector<bool> taken(members.size(), false);
  size_t characters = 0;
  for (size_t pos = cluster.start; pos < cluster.end;) {
    const size_t start = pos;
    const char32_t cp = next_code_point(text, pos);
    hb_codepoint_t glyph = 0;
    if (++characters > members.size() || !hb_font_get_nominal_glyph(font, cp, &glyph)) return false;
    size_t k = 0;
    while (k < members.size() && (taken[k] || run.glyphs[members[k]].glyph_id != glyph)) ++k;
    if (k == members.size()) return false;
    taken[k] = true;
    found[k] = {static_cast<uint32_t>(start), static_cast<uint32_t>(std::min(pos, size_t{cluster.end}))};
  }
  if (characters != members.size()) return false;
  for (size_t k = 0; k < members.size(); ++k) ranges[members[k]] = found[k];
  return true;
}

}  // namespace

std::vector<TextRange> glyph_text_ranges(const core::GlyphRun& run) {
  const auto text_len = static_cast<uint32_t>(std::min<size_t>(run.text.size(), UINT32_MAX));
  std::vector<uint32_t> clusters;
  clusters.reserve(run.glyphs.size());
  for (const core::PositionedGlyph& g : run.glyphs) clusters.push_back(std::min(g.cluster, text_len));
  std::vector<uint32_t> sorted = clusters;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

  // The glyphs of each cluster, in run order.
  std::vector<std::vector<size_t>> members(sorted.size());
  for (size_t i = 0; i < clusters.size(); ++i) {
    const auto slot = std::lower_bound(sorted.begin(), sorted.end(), clusters[i]) - sorted.begin();
    members[static_cast<size_t>(slot)].push_back(i);
  }

  std::vector<TextRange> ranges(run.glyphs.size());
  fonts::HbFont font;  // opened for the first cluster of several glyphs
  for (size_t slot = 0; slot < sorted.size(); ++slot) {
    const TextRange cluster{sorted[slot], slot + 1 < sorted.size() ? sorted[slot + 1] : text_len};
    const std::vector<size_t>& glyphs = members[slot];
    if (glyphs.size() > 1) {
      if (!font) font = fonts::open_font(run.font);
      if (split_by_character(run, font.get(), glyphs, cluster, ranges)) continue;
    }
    for (const size_t i : glyphs) ranges[i] = {cluster.start, cluster.start};
    ranges[glyphs.back()] = cluster;
  }
  return ranges;
}

}  // namespace veltrano::pdf
