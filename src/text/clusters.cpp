/*
 * Maps the glyphs of a shaped run back to byte ranges of its text, either as clusters of glyphs or
 * as a check that glyphs and UTF-8 characters pair off one to one.
 */
#include "text/clusters.hpp"

#include <algorithm>
#include <string_view>

#include "text/unicode.hpp"

namespace veltrano::text {

std::vector<GlyphCluster> glyph_clusters(const core::GlyphRun& run) {
  // Cluster values past the text are clamped to its length, so every range stays inside the text.
  const auto text_len = static_cast<uint32_t>(std::min<size_t>(run.text.size(), UINT32_MAX));
  const auto start_of = [&](const core::PositionedGlyph& g) { return std::min(g.cluster, text_len); };
  std::vector<GlyphCluster> clusters;
  for (size_t i = 0; i < run.glyphs.size(); ++i) {
    const uint32_t start = start_of(run.glyphs[i]);
    if (!clusters.empty() && clusters.back().text_start == start) {
      ++clusters.back().count;
    } else {
      clusters.push_back({i, 1, start, text_len});
    }
  }
  std::vector<uint32_t> starts;
  starts.reserve(clusters.size());
  for (const GlyphCluster& c : clusters) starts.push_back(c.text_start);
  std::sort(starts.begin(), starts.end());
  for (GlyphCluster& c : clusters) {
    // Ends come from all starts sorted, so glyph order does not matter: clusters 6, 3, 0 of a
    // right-to-left run over 9 bytes get ends 9, 6 and 3.
    const auto next = std::upper_bound(starts.begin(), starts.end(), c.text_start);
    if (next != starts.end()) c.text_end = *next;
  }
  return clusters;
}

bool one_glyph_per_character(const core::GlyphRun& run) {
  const std::string_view text(run.text);
  size_t offset = 0;
  for (const core::PositionedGlyph& g : run.glyphs) {
    if (offset >= text.size() || g.cluster != offset) return false;
    offset += decode_utf8(text, offset).length;
  }
  return offset == text.size();
}

}  // namespace veltrano::text
