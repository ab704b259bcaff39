/*
 * Wraps one HarfBuzz face so a document can embed it as a composite PDF font. load() opens and
 * checks the face. While content is drawn, use() records each shown glyph and its text, and
 * width() measures and caches its advance. write() runs last and turns those records into the
 * Type0 and CIDFont dictionaries, the font descriptor, a subset font program and a ToUnicode map.
 */
#include "pdf/font_embed.hpp"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

#include "core/error.hpp"
#include "pdf/syntax.hpp"
#include "text/unicode.hpp"

namespace veltrano::pdf {

namespace {

// Deleters that let unique_ptr release each HarfBuzz object with its matching destroy call.
struct BlobFree {
  void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
};
struct FaceFree {
  void operator()(hb_face_t* f) const { hb_face_destroy(f); }
};
struct FontFree {
  void operator()(hb_font_t* f) const { hb_font_destroy(f); }
};
struct SubsetInputFree {
  void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); }
};
using BlobPtr = std::unique_ptr<hb_blob_t, BlobFree>;
using FacePtr = std::unique_ptr<hb_face_t, FaceFree>;
using FontPtr = std::unique_ptr<hb_font_t, FontFree>;
using SubsetInputPtr = std::unique_ptr<hb_subset_input_t, SubsetInputFree>;

// A tag the face lacks yields an empty blob, so a length of zero counts as absent.
bool has_table(hb_face_t* face, const char* tag) {
  BlobPtr table{hb_face_reference_table(face, hb_tag_from_string(tag, 4))};
  return hb_blob_get_length(table.get()) > 0;
}

// Big-endian signed 16-bit value of a table at `offset`, 0 when the table is too short.
int16_t table_i16(hb_face_t* face, const char* tag, unsigned offset) {
  BlobPtr table{hb_face_reference_table(face, hb_tag_from_string(tag, 4))};
  unsigned len = 0;
  const char* data = hb_blob_get_data(table.get(), &len);
  // Requires two bytes from offset; a missing table gives null data or zero length, and so 0.
  if (data == nullptr || len < offset + 2) return 0;
  // The high byte comes first, then the 16 bits are read as signed, so the bytes 0xFF 0x38 give
  // -200.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned char>(data[offset]) << 8 |
                                                    static_cast<unsigned char>(data[offset + 1])));
}

// Maximum text kept per glyph: a ToUnicode destination string holds at most 512 bytes.
constexpr size_t max_glyph_text_units = 120;

}  // namespace

// Members are destroyed in reverse order, so the font is freed before the face and the face before
// the blob.
struct EmbeddedFont::Handles {
  BlobPtr blob;
  FacePtr face;
  FontPtr font;
};

// widths_ starts at -1 for every glyph, meaning not yet measured, and used_ starts at 0.
EmbeddedFont::EmbeddedFont(core::SharedBytes bytes, std::unique_ptr<Handles> handles,
                           unsigned glyph_count, unsigned units_per_em, bool cff)
    : bytes_(std::move(bytes)),
      handles_(std::move(handles)),
      glyph_count_(glyph_count),
      units_per_em_(units_per_em),
      cff_(cff),
      widths_(glyph_count, -1.0f),
      used_(glyph_count, 0) {}

EmbeddedFont::~EmbeddedFont() = default;

std::unique_ptr<EmbeddedFont> EmbeddedFont::load(const core::SharedBytes& bytes, uint32_t index) {
  // Rejects null or empty bytes and sizes above 2^31−1, so the size fits the unsigned length
  // passed to hb_blob_create.
  if (!bytes || bytes->empty() || bytes->size() > 0x7fffffffu) return nullptr;
  auto handles = std::make_unique<Handles>();
  // The blob reads the caller's bytes in place; bytes_ keeps them alive for as long as the blob
  // exists.
  handles->blob.reset(hb_blob_create(reinterpret_cast<const char*>(bytes->data()),
                                     static_cast<unsigned>(bytes->size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr));
  handles->face.reset(hb_face_create(handles->blob.get(), index));
  hb_face_t* face = handles->face.get();
  const unsigned glyph_count = hb_face_get_glyph_count(face);
  const unsigned upem = hb_face_get_upem(face);
  // The face is refused when it reports no glyphs, a zero em size or no head table.
  if (glyph_count == 0 || upem == 0 || !has_table(face, "head")) return nullptr;
  // glyf with loca takes precedence, so a face with both TrueType and CFF outlines is embedded as
  // TrueType.
  const bool truetype = has_table(face, "glyf") && has_table(face, "loca");
  const bool cff = !truetype && has_table(face, "CFF ");
  if (!truetype && !cff) return nullptr;
  handles->font.reset(hb_font_create(face));
  // Setting the scale to the em size makes advances come back in font units, which width() then
  // converts.
  hb_font_set_scale(handles->font.get(), static_cast<int>(upem), static_cast<int>(upem));
  return std::unique_ptr<EmbeddedFont>(
      new EmbeddedFont(bytes, std::move(handles), glyph_count, upem, cff));
}

// Only marks the glyph as shown; a glyph also needs a width() call to get an entry in the /W
// array.
uint16_t EmbeddedFont::use(uint16_t glyph_id, std::string_view text) {
  // An out-of-range id is recorded and returned as glyph 0, so callers must write the returned id.
  if (glyph_id >= glyph_count_) glyph_id = 0;
  used_[glyph_id] = 1;
  // A glyph shown only without text maps to no text: extractors would otherwise make up
  // characters from its glyph id.
  const auto [it, added] = texts_.try_emplace(glyph_id, text);
  // A glyph first recorded with empty text takes the first non-empty text given later; a non-empty
  // text is never replaced.
  if (!added && it->second.empty()) it->second = text;
  return glyph_id;
}

double EmbeddedFont::width(uint16_t glyph_id) {
  if (glyph_id >= glyph_count_) glyph_id = 0;
  float& w = widths_[glyph_id];
  // -1 marks an unmeasured glyph; measured widths are never negative because the advance is
  // clamped at 0.
  if (w < 0) {
    const double advance = hb_font_get_glyph_h_advance(handles_->font.get(), glyph_id);
    // Rounded as the /W array writes it, so content positions and widths agree.
    w = static_cast<float>(std::round(std::max(advance, 0.0) * 1000.0 / units_per_em_ * 1000.0) /
                           1000.0);
  }
  return w;
}

std::string EmbeddedFont::subset_program() const {
  SubsetInputPtr input{hb_subset_input_create_or_fail()};
  if (input) {
    hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
    // Glyph 0 is always kept, since out-of-range ids were mapped to it.
    hb_set_add(glyphs, 0);
    for (unsigned g = 0; g < glyph_count_; ++g) {
      if (used_[g]) hb_set_add(glyphs, g);
    }
    // Glyph ids stay as shaped, so content streams can be written before subsetting.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    // Shaping and vertical-metric tables are left out of the subset; the content streams already
    // carry positioned glyph ids.
    hb_set_t* drop = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "MATH", "BASE", "JSTF", "kern", "morx",
                            "mort", "feat", "DSIG", "vhea", "vmtx", "VORG"}) {
      hb_set_add(drop, hb_tag_from_string(tag, 4));
    }
    // When the subset input cannot be created or the subsetter fails, control falls through to
    // embedding the whole face.
    FacePtr subset{hb_subset_or_fail(handles_->face.get(), input.get())};
    if (subset) {
      BlobPtr program{hb_face_reference_blob(subset.get())};
      unsigned len = 0;
      const char* data = hb_blob_get_data(program.get(), &len);
      if (data != nullptr && len > 0) return std::string(data, len);
    }
  }
  // A face the subsetter refuses is embedded whole, rebuilt table by table so that a face of
  // a collection becomes a standalone font file.
  FacePtr whole{hb_face_builder_create()};
  hb_face_t* face = handles_->face.get();
  hb_tag_t tags[64];
  // Table tags are fetched 64 at a time, and a batch shorter than 64 ends the loop.
  for (unsigned start = 0;;) {
    unsigned count = 64;
    hb_face_get_table_tags(face, start, &count, tags);
    for (unsigned i = 0; i < count; ++i) {
      BlobPtr table{hb_face_reference_table(face, tags[i])};
      hb_face_builder_add_table(whole.get(), tags[i], table.get());
    }
    if (count < 64) break;
    start += count;
  }
  BlobPtr program{hb_face_reference_blob(whole.get())};
  unsigned len = 0;
  const char* data = hb_blob_get_data(program.get(), &len);
  // An empty builder blob gives an empty string.
  return std::string(data ? data : "", len);
}

std::string EmbeddedFont::base_font_name() const {
  char name[128];
  unsigned len = sizeof name;
  // name holds at most 128 bytes, and len is updated to the number written.
  hb_ot_name_get_utf8(handles_->face.get(), HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID,
                      &len, name);
  std::string clean;
  // Keeps only ASCII letters, digits, '-' and '_', so the result is a plain PDF name; when nothing
  // is left, a fixed name is used.
  for (unsigned i = 0; i < len && name[i] != '\0'; ++i) {
    const char c = name[i];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_') {
      clean += c;
    }
  }
  if (clean.empty()) clean = "VeltranoFont";

  // The six-letter subset tag depends on the glyphs kept, so different subsets differ.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned g = 0; g < glyph_count_; ++g) {
    // Mixes in each used glyph id and then the face index. Two subsets of one face, or the same
    // glyphs from two faces of a collection, usually get different tags.
    if (used_[g]) hash = (hash ^ g) * 0x100000001b3ull;
  }
  hash = (hash ^ hb_face_get_index(handles_->face.get())) * 0x100000001b3ull;
  std::string tag;
  // Reads the hash as six base-26 digits, least significant first, each written as a capital
  // letter before the '+'.
  for (int i = 0; i < 6; ++i, hash /= 26) tag += static_cast<char>('A' + hash % 26);
  return tag + "+" + clean;
}

std::string EmbeddedFont::to_unicode_cmap() const {
  std::vector<std::pair<uint16_t, const std::string*>> entries;
  entries.reserve(texts_.size());
  for (const auto& [glyph, text] : texts_) entries.emplace_back(glyph, &text);
  // Sorting by glyph id makes the map's order independent of the unordered_map's iteration order.
  std::sort(entries.begin(), entries.end());

  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // Entries go out in blocks of at most 100, the limit for one beginbfchar section, so 250 glyphs
  // give blocks of 100, 100 and 50.
  for (size_t start = 0; start < entries.size(); start += 100) {
    const size_t end = std::min(entries.size(), start + 100);
    out += std::to_string(end - start);
    out += " beginbfchar\n";
    for (size_t i = start; i < end; ++i) {
      out += '<';
      put_hex16(out, entries[i].first);
      out += "> <";
      std::string_view text = *entries[i].second;
      size_t cut = 0, points = 0;
      // Stops after 60 code points. Each code point takes at most two UTF-16 units, so a glyph's
      // text stays within 120 units, or 240 bytes.
      while (cut < text.size() && points < max_glyph_text_units / 2) {
        cut += text::decode_utf8(text, cut).length;
        ++points;
      }
      put_utf16_hex(out, text.substr(0, cut));
      out += ">\n";
    }
    out += "endbfchar\n";
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

std::string EmbeddedFont::widths_array() const {
  // Runs of consecutive glyph ids share one "first [w w ...]" entry.
  std::string out = "[";
  // Example: with glyphs 3, 4 and 7 used and measured, the array holds one entry starting at 3
  // with two widths and one starting at 7 with one.
  unsigned g = 0;
  while (g < glyph_count_) {
    // Skips glyphs that were never shown or never measured; an unmeasured glyph inside a run also
    // ends that run.
    if (!used_[g] || widths_[g] < 0) {
      ++g;
      continue;
    }
    out += ' ';
    out += std::to_string(g);
    out += " [";
    while (g < glyph_count_ && used_[g] && widths_[g] >= 0) {
      put_operand(out, widths_[g]);
      ++g;
    }
    out += " ]";
  }
  out += " ]";
  return out;
}

void EmbeddedFont::write(ObjectStore& store, ObjRef font) const {
  hb_face_t* face = handles_->face.get();
  hb_font_t* hbfont = handles_->font.get();
  // Converts font units to thousandths of the em; with 2048 units per em, an ascender of 1900
  // becomes about 927.7.
  const double scale = 1000.0 / units_per_em_;
  const std::string name = base_font_name();

  // The four related objects are numbered first so each dictionary can refer to the others before
  // they are written.
  const ObjRef cid_font = store.allocate();
  const ObjRef descriptor = store.allocate();
  const ObjRef program = store.allocate();
  const ObjRef to_unicode = store.allocate();

  std::string type0 = "<< /Type /Font /Subtype /Type0 /BaseFont ";
  put_name(type0, name);
  // Identity-H makes each two-byte code in the content stream the CID itself.
  type0 += " /Encoding /Identity-H /DescendantFonts [" + reference(cid_font) + " ] /ToUnicode" +
           reference(to_unicode) + " >>";
  store.set(font, std::move(type0));

  std::string cid = cff_ ? "<< /Type /Font /Subtype /CIDFontType0 /BaseFont "
                         : "<< /Type /Font /Subtype /CIDFontType2 /BaseFont ";
  put_name(cid, name);
  cid += " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
         " /FontDescriptor";
  // /DW 0 gives width 0 to any CID that /W does not list.
  cid += reference(descriptor) + " /DW 0 /W " + widths_array();
  // Since the subsetter keeps glyph ids, each CID is the glyph id in the TrueType program.
  if (!cff_) cid += " /CIDToGIDMap /Identity";
  cid += " >>";
  store.set(cid_font, std::move(cid));

  hb_font_extents_t extents{};
  hb_font_get_h_extents(hbfont, &extents);
  hb_position_t cap_height = 0;
  // A face without a cap-height metric uses its ascender instead.
  if (!hb_ot_metrics_get_position(hbfont, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap_height)) {
    cap_height = extents.ascender;
  }
  const float italic_angle = hb_style_get_value(hbfont, HB_STYLE_TAG_SLANT_ANGLE);
  std::string desc = "<< /Type /FontDescriptor /FontName ";
  put_name(desc, name);
  desc += " /Flags 4 /FontBBox [";
  // Offsets 36 to 42 of the head table hold xMin, yMin, xMax and yMax, scaled here to thousandths
  // of the em.
  for (const unsigned offset : {36u, 38u, 40u, 42u}) put_operand(desc, table_i16(face, "head", offset) * scale);
  desc += " ] /ItalicAngle";
  // A non-finite slant angle is written as 0.
  put_operand(desc, std::isfinite(italic_angle) ? italic_angle : 0.0);
  desc += " /Ascent";
  put_operand(desc, extents.ascender * scale);
  desc += " /Descent";
  put_operand(desc, extents.descender * scale);
  desc += " /CapHeight";
  put_operand(desc, cap_height * scale);
  desc += " /StemV 80 ";
  desc += (cff_ ? "/FontFile3" : "/FontFile2") + reference(program) + " >>";
  store.set(descriptor, std::move(desc));

  // The program is built only here, so it holds every glyph that use() recorded before write().
  const std::string data = subset_program();
  std::string entries;
  if (cff_) {
    // CFF outlines are embedded as a whole OpenType file, hence FontFile3 with subtype OpenType;
    // TrueType's FontFile2 needs /Length1, the unpacked program size.
    entries = " /Subtype /OpenType";
  } else {
    entries = " /Length1 " + std::to_string(data.size());
  }
  store.set_stream(program, entries, data, Packing::Small);
  store.set_stream(to_unicode, "", to_unicode_cmap(), Packing::Small);
}

}  // namespace veltrano::pdf
