/*
 * Builds a FaceInfo from a face's own tables. Family and PostScript names come from the name
 * table, and weight, width and slant from OS/2, with head's macStyle bits used when OS/2 is too
 * short. Any bytes that open_face rejects give nullopt.
 */
#include "fonts/face_info.hpp"

#include "fonts/harfbuzz.hpp"

#include <hb-ot.h>

#include <algorithm>
#include <array>

namespace veltrano::fonts {

namespace {

// Asks first for the length, then reads into a buffer one longer for the terminator; resizing to
// the count HarfBuzz writes drops it again. A name the face lacks gives an empty string.
std::string english_name(hb_face_t* face, hb_ot_name_id_t id) {
  unsigned int length = hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, nullptr, nullptr);
  if (length == 0) return {};
  std::string text(length + 1, '\0');
  unsigned int capacity = length + 1;
  hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &capacity, text.data());
  text.resize(capacity);
  return text;
}

// OS/2 usWidthClass 1..9 as a percentage of the normal width.
float width_percent(uint16_t width_class) {
  static constexpr std::array<float, 9> percent{50, 62.5, 75, 87.5, 100, 112.5, 125, 150, 200};
  // Out-of-range classes such as 0 or 10 count as normal width; class 3 gives percent[2], that is
  // 75.
  if (width_class < 1 || width_class > 9) return 100.0f;
  return percent[width_class - 1];
}

}  // namespace

std::optional<FaceInfo> describe_face(const core::FontData& font) {
  HbFace face = open_face(font);
  if (!face) return std::nullopt;

  FaceInfo info;
  // The typographic family goes first so it leads the list; a font family equal to it, or a
  // missing name, adds nothing.
  for (hb_ot_name_id_t id : {HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY, HB_OT_NAME_ID_FONT_FAMILY}) {
    std::string name = english_name(face.get(), id);
    if (!name.empty() && std::find(info.families.begin(), info.families.end(), name) ==
                             info.families.end()) {
      info.families.push_back(std::move(name));
    }
  }
  info.postscript_name = english_name(face.get(), HB_OT_NAME_ID_POSTSCRIPT_NAME);

  const FaceTable os2_table(face.get(), HB_TAG('O', 'S', '/', '2'));
  // Offset 62 is the last field read, so this one check also covers the weight at 4 and the width
  // at 6.
  if (const BigEndian os2{os2_table.bytes()}; os2.has(62, 2)) {
    info.weight = std::clamp<uint16_t>(os2.u16(4), 1, 1000);
    info.stretch = width_percent(os2.u16(6));
    const uint16_t selection = os2.u16(62);
    if (selection & 0x0001) info.slant = FontSlant::Italic;
    // Tested after the italic bit, so a face with both bits set is reported Oblique.
    if (selection & 0x0200) info.slant = FontSlant::Oblique;
  } else {
    const FaceTable head_table(face.get(), HB_TAG('h', 'e', 'a', 'd'));
    const BigEndian head{head_table.bytes()};
    const uint16_t mac_style = head.has(44, 2) ? head.u16(44) : 0;
    if (mac_style & 0x0001) info.weight = 700;
    if (mac_style & 0x0002) info.slant = FontSlant::Italic;
  }
  return info;
}

}  // namespace veltrano::fonts
