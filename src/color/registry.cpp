/*
 * Looks up built-in colormaps and palettes in the static record tables of colormap_data, reading
 * their colors from shared byte blobs at each record's offset. Lookups binary-search the tables by
 * name, so the records must stay sorted by name for find to succeed.
 */
#include "color/registry.hpp"

#include <algorithm>

namespace veltrano::color {

namespace {

constexpr std::array<std::string_view, 5> kCategoryNames = {
    "perceptually_uniform", "sequential", "diverging", "cyclic", "miscellaneous"};

template <class Record, size_t N>
const Record* find(const std::array<Record, N>& records, std::string_view name) {
  // lower_bound gives the first record whose name is not less than the one asked for; the equality
  // check then turns a near miss into nullptr.
  const auto it = std::lower_bound(records.begin(), records.end(), name,
                                   [](const Record& r, std::string_view n) { return r.name < n; });
  return it != records.end() && it->name == name ? &*it : nullptr;
}

std::vector<Rgb> read_rgb(std::span<const uint8_t> bytes) {
  // Three bytes make one color, so a trailing one or two bytes that do not complete a color are
  // dropped.
  std::vector<Rgb> out(bytes.size() / 3);
  for (size_t i = 0; i < out.size(); ++i) out[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  return out;
}

}  // namespace

std::vector<std::string> list_colormaps(std::optional<std::string_view> category) {
  std::vector<std::string> names;
  for (const auto& record : data::kColormaps) {
    if (!category || kCategoryNames[static_cast<size_t>(record.category)] == *category) {
      names.emplace_back(record.name);
    }
  }
  return names;
}

std::optional<ColormapTable> colormap_table(std::string_view name) {
  bool reversed = false;
  const data::ColormapRecord* record = find(data::kColormaps, name);
  // The exact name is tried first, so a registered name that itself ends in "_r" comes back
  // unreversed; only otherwise is one suffix stripped, as "name_r" looks up "name" and reverses
  // it.
  if (record == nullptr && name.size() >= 2 && name.ends_with("_r")) {
    record = find(data::kColormaps, name.substr(0, name.size() - 2));
    reversed = true;
  }
  if (record == nullptr) return std::nullopt;
  const auto entries =
      read_rgb(data::table_blob().subspan(record->table_offset, data::kTableBytes));
  ColormapTable table;
  std::copy(entries.begin(), entries.end(), table.begin());
  if (reversed) std::reverse(table.begin(), table.end());
  return table;
}

std::vector<std::string> list_palettes() {
  std::vector<std::string> names;
  for (const auto& record : data::kPalettes) names.emplace_back(record.name);
  return names;
}

std::optional<std::vector<Rgb>> categorical_palette(std::string_view name) {
  const data::PaletteRecord* record = find(data::kPalettes, name);
  if (record == nullptr) return std::nullopt;
  return read_rgb(data::palette_blob().subspan(record->offset, 3 * record->count));
}

}  // namespace veltrano::color
