/*
 * Keeps a list of face records and answers family-and-style queries over it. A font held in memory
 * is split into its faces through HarfBuzz, and each face that can be described is stored with its
 * index and the shared bytes. query gathers the faces that list a matching family name and passes
 * them to the CSS matcher, then maps the position it returns back to the record. load_face turns a
 * chosen record into a private byte buffer, copied from memory or read from its file, and rejects
 * it unless the face is usable.
 */
#include "fonts/database.hpp"

#include "fonts/harfbuzz.hpp"

#include <cstdio>
#include <limits>
#include <memory>

namespace veltrano::fonts {

namespace {

bool same_family(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters are folded, so any other byte, including those of UTF-8 sequences, must
    // match exactly.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The whole file, or nullopt when it cannot be read or is too large for a font.
std::optional<std::vector<uint8_t>> read_file(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file{std::fopen(path.c_str(), "rb")};
  if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return std::nullopt;
  const long size = std::ftell(file.get());
  // Refuses an empty file, an ftell failure (which returns -1), and any size above the int32
  // range.
  if (size <= 0 || static_cast<unsigned long>(size) > std::numeric_limits<int32_t>::max() ||
      std::fseek(file.get(), 0, SEEK_SET) != 0) {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return std::nullopt;
  return bytes;
}

}  // namespace

size_t FontDatabase::add_font_bytes(core::SharedBytes bytes) {
  const core::FontData whole{bytes, 0};
  HbBlob blob = font_blob(whole);
  // A blob that could not be made counts as zero faces, so nothing is added.
  const unsigned int count = blob ? hb_face_count(blob.get()) : 0;
  size_t added = 0;
  for (unsigned int index = 0; index < count; ++index) {
    // A face that describe_face rejects is skipped, but later indices are still tried, so a
    // record's index is its position in the file and not its position among the added faces.
    if (auto info = describe_face({bytes, index})) {
      add({std::move(*info), index, {}, bytes});
      ++added;
    }
  }
  return added;
}

const FaceRecord* FontDatabase::query(std::string_view family, StyleRequest request) const {
  std::vector<const FaceRecord*> records;
  std::vector<const FaceInfo*> infos;
  for (const FaceRecord& face : faces_) {
    for (const std::string& name : face.info.families) {
      if (same_family(name, family)) {
        records.push_back(&face);
        infos.push_back(&face.info);
        // One matching name is enough. Without the break, a face with several matching names would
        // be added again, and records and infos would no longer line up index for index.
        break;
      }
    }
  }
  const auto best = best_css_match(infos, request);
  // best indexes infos, which runs parallel to records.
  return best ? records[*best] : nullptr;
}

std::optional<core::FontData> load_face(const FaceRecord& record) {
  core::FontData font;
  font.index = record.index;
  if (record.memory) {
    // Copied even for in-memory faces, so the result never shares the record's buffer.
    font.bytes = std::make_shared<const std::vector<uint8_t>>(*record.memory);
  } else {
    auto bytes = read_file(record.path);
    if (!bytes) return std::nullopt;
    font.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
  }
  if (!is_usable_face(font)) return std::nullopt;
  return font;
}

}  // namespace veltrano::fonts
