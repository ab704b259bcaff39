/*
 * Scene methods for plain text. add_text shapes a string with the selected face plus the fallback
 * faces and appends one TextNode. missing_glyphs, measure_text, font_vmetrics and text_decorations
 * only query, take a const Scene and are registered with nullptr in the mutable slot. Every method
 * picks its face with fonts::font_for_kind from the font string, "body" by default. font_vmetrics
 * and text_decorations share vmetrics_for, whose seven-entry array holds three vertical metrics
 * followed by four decoration placements.
 */
#include "python/bindings.hpp"

#include "python/result.hpp"

#include "fonts/resolution.hpp"
#include "text/coverage.hpp"
#include "text/shape.hpp"
#include "text/unicode.hpp"
#include "text/vmetrics.hpp"

#include <algorithm>

namespace veltrano::py {

namespace {

// Reads size at index 0 and font at index 1, the parameter order shared by font_vmetrics_method
// and text_decorations_method.
std::array<float, 7> vmetrics_for(const Args& args) {
  const auto size = static_cast<float>(args.get<double>(0));
  const std::string font = args.get<std::string>(1, "body");
  // Entries 0 to 2 go to font_vmetrics (ascent, descent, line_gap). Entries 3 to 6 go to
  // text_decorations (underline offset and thickness, then strike-out offset and thickness).
  return text::font_vmetrics(fonts::font_for_kind(font), size);
}

PyObject* add_text(core::Scene& scene, const Args& args) {
  core::TextNode node;
  node.x = args.get<double>(0);
  node.y = args.get<double>(1);
  const std::string text = args.get<std::string>(2);
  const auto size = static_cast<float>(args.get<double>(3));
  // Omitted colour gives opaque black, the same value as kOpaqueBlack in the math bindings.
  node.color = args.get<core::Color>(4, core::Color{0, 0, 0, 255});
  const std::string font = args.get<std::string>(5, "body");
  // Shaping uses the fallback faces too, unlike measure_text, which shapes with the selected face
  // alone. A measured width can therefore differ from the drawn width when fallbacks supply
  // characters.
  node.runs = text::shape_with_fallback(fonts::font_for_kind(font), fonts::fallback_faces(), text,
                                        size);
  scene.append(core::Node{std::move(node)});
  return none();
}

// Starts from the characters the selected face lacks, then lets each fallback face remove the ones
// it covers. The loop stops early once nothing is left.
PyObject* missing_glyphs(const core::Scene&, const Args& args) {
  const std::string text = args.get<std::string>(0);
  const std::string font = args.get<std::string>(1, "body");
  auto missing = text::missing_glyphs(fonts::font_for_kind(font), text);
  for (const core::FontData& fallback : fonts::fallback_faces()) {
    if (missing.empty()) break;
    const text::Coverage coverage(fallback);
    // erase_if keeps the surviving characters in their original relative order.
    std::erase_if(missing, [&](char32_t c) { return coverage.covers(c); });
  }
  // One string per remaining code point, each encoded as UTF-8 by append_utf8.
  std::vector<std::string> characters(missing.size());
  for (size_t i = 0; i < missing.size(); ++i) text::append_utf8(characters[i], missing[i]);
  return to_str_list(characters);
}

PyObject* measure_text(const core::Scene&, const Args& args) {
  const std::string text = args.get<std::string>(0);
  const auto size = static_cast<float>(args.get<double>(1));
  const std::string font = args.get<std::string>(2, "body");
  // Shaped with the selected face only, then reduced to the summed advance.
  return to_float(text::total_advance(text::shape_text(fonts::font_for_kind(font), text, size)));
}

PyObject* font_vmetrics(const core::Scene&, const Args& args) {
  const auto m = vmetrics_for(args);
  // Only the first three vmetrics entries are returned.
  return make_tuple({to_float(m[0]), to_float(m[1]), to_float(m[2])});
}

PyObject* text_decorations(const core::Scene&, const Args& args) {
  const auto m = vmetrics_for(args);
  // Only the last four vmetrics entries are returned.
  return make_tuple({to_float(m[3]), to_float(m[4]), to_float(m[5]), to_float(m[6])});
}

}  // namespace

const SceneMethodDef add_text_method{
    {"add_text",
     {{"x"}, {"y"}, {"text"}, {"size"}, {"color", "..."}, {"font", "\"body\""}},
     "Append a line of text with its baseline origin at (x, y).\n"
     "\n"
     "Parameters:\n"
     "  x, y: the baseline origin in points.\n"
     "  text: the text; characters the face lacks come from the fallback faces.\n"
     "  size: the font size in points.\n"
     "  color: an (r, g, b, a) tuple of ints 0-255, straight (not premultiplied) alpha; "
     "opaque black when omitted.\n"
     VELTRANO_DOC_FONT_FACE
     "\n"
     "Returns: None.\n"
     "\n"
     VELTRANO_DOC_RAISES_WHILE_RENDERED,
     "Scene"},
    add_text};

const SceneMethodDef missing_glyphs_method{
    {"missing_glyphs",
     {{"text"}, {"font", "\"body\""}},
     "The characters of the text that neither the selected face nor any fallback face can "
     "draw.\n"
     "\n"
     "They render as empty boxes, and the PDF text layer keeps only one of them, since they "
     "share a glyph.\n"
     "\n"
     "Parameters:\n"
     "  text: the text to check.\n"
     VELTRANO_DOC_FONT_FACE
     "\n"
     "Returns: a list of one-character strings, once each in order of first occurrence.\n"
     "\n"
     VELTRANO_DOC_RAISES_WHILE_CHANGED,
     "Scene"},
    nullptr, missing_glyphs};

const SceneMethodDef measure_text_method{
    {"measure_text",
     {{"text"}, {"size"}, {"font", "\"body\""}},
     "The advance width of the text, shaped with the selected face alone.\n"
     "\n"
     "Parameters:\n"
     "  text: the text to measure.\n"
     "  size: the font size in points.\n"
     VELTRANO_DOC_FONT_FACE
     "\n"
     "Returns: the width in points.\n"
     "\n"
     VELTRANO_DOC_RAISES_WHILE_CHANGED,
     "Scene"},
    nullptr, measure_text};

const SceneMethodDef font_vmetrics_method{
    {"font_vmetrics",
     {{"size"}, {"font", "\"body\""}},
     "Vertical metrics of the selected face.\n"
     "\n"
     "Parameters:\n"
     "  size: the font size in points.\n"
     VELTRANO_DOC_FONT_FACE
     "\n"
     "Returns: (ascent, descent, line_gap) in points; the descent is positive below the "
     "baseline.\n"
     "\n"
     VELTRANO_DOC_RAISES_WHILE_CHANGED,
     "Scene"},
    nullptr, font_vmetrics};

const SceneMethodDef text_decorations_method{
    {"text_decorations",
     {{"size"}, {"font", "\"body\""}},
     "Underline and strike-out placement of the selected face.\n"
     "\n"
     "Parameters:\n"
     "  size: the font size in points.\n"
     VELTRANO_DOC_FONT_FACE
     "\n"
     "Returns: (underline_offset, underline_thickness, strikeout_offset, "
     "strikeout_thickness) in points, offsets from the baseline, positive downwards.\n"
     "\n"
     VELTRANO_DOC_RAISES_WHILE_CHANGED,
     "Scene"},
    nullptr, text_decorations};

}  // namespace veltrano::py
