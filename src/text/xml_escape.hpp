#pragma once

#include <string>
#include <string_view>

namespace veltrano::text {

// Whether the apostrophe becomes "&apos;": needed only where a value may sit in single quotes.
enum class Apostrophe : bool { AsIs, Entity };

// Appends UTF-8 text as XML character data or an attribute value: "&", "<", ">" and the double
// quote become entities, everything else is copied. Bytes that are not well-formed UTF-8
// become U+FFFD and the characters XML 1.0 cannot carry at all (C0 controls other than tab,
// line feed and carriage return, U+FFFE, U+FFFF) are dropped, so the document always parses.
void append_xml_escaped(std::string& out, std::string_view utf8, Apostrophe apostrophe);

}  // namespace veltrano::text
