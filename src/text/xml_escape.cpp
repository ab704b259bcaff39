/*
 * Copies UTF-8 text character by character into XML, replacing markup characters with entities and
 * dropping those XML cannot hold.
 */
#include "text/xml_escape.hpp"

#include "text/unicode.hpp"

namespace veltrano::text {

void append_xml_escaped(std::string& out, std::string_view utf8, Apostrophe apostrophe) {
  for_each_char(utf8, [&](const CharAt& c) {
    switch (c.code) {
      case '&': out += "&amp;"; return;
      case '<': out += "&lt;"; return;
      case '>': out += "&gt;"; return;
      case '"': out += "&quot;"; return;
      case '\'':
        if (apostrophe == Apostrophe::Entity) {
          out += "&apos;";
          return;
        }
        // With Apostrophe::AsIs the apostrophe is copied like any other character.
        break;
      default:
        if (c.code < 0x20 && c.code != '\t' && c.code != '\n' && c.code != '\r') return;
        if (c.code == 0xFFFE || c.code == 0xFFFF) return;
    }
    // Malformed input arrives here as U+FFFD and is written in its UTF-8 form.
    append_utf8(out, c.code);
  });
}

}  // namespace veltrano::text
