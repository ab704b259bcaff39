/*
 * Scene methods that typeset labels mixing plain text with TeX-like math. add_math appends the
 * typeset nodes, measure_math returns the label's size, and math_unknown_commands lists the
 * commands the engine does not recognise. Each builds a MathFontSet from the math font, the four
 * body faces and the font selector string. The math engine then runs inside interruptible, so
 * Ctrl-C can stop long work. Only add_math changes the scene; the other two are registered with
 * nullptr in the mutable slot and take a const Scene.
 */
#include "python/bindings.hpp"
#include "python/interrupt.hpp"
#include "python/result.hpp"

#include "fonts/math_fonts.hpp"
#include "fonts/resolution.hpp"
#include "math/math.hpp"

namespace veltrano::py {

namespace {

// Fallback colour for add_math when color is omitted: black with alpha 255.
constexpr core::Color kOpaqueBlack{0, 0, 0, 255};

// The selector is the font argument, "body" by default. The body faces are fetched on every call
// and passed alongside the math font.
fonts::MathFontSet fonts_for(std::string_view selector) {
  const std::array<core::FontData, 4> body = fonts::body_faces();
  return fonts::math_fonts(fonts::math_font(), body, selector);
}

// Typesetting runs with the lock held; Ctrl-C stops it between top-level items.
math::Layout typeset(std::string_view selector, std::string_view text, float size) {
  // The font set is built before interruptible starts, so only build_layout can be stopped by
  // Ctrl-C. The lambda captures set by reference, and set outlives the call.
  const fonts::MathFontSet set = fonts_for(selector);
  return interruptible([&] { return math::build_layout(set, text, size); });
}

PyObject* add_math(core::Scene& scene, const Args& args) {
  const double x = args.get<double>(0);
  const double y = args.get<double>(1);
  const std::string text = args.get<std::string>(2);
  // The Python float size is narrowed to float, the type the math engine takes.
  const auto size = static_cast<float>(args.get<double>(3));
  const core::Color color = args.get<core::Color>(4, kOpaqueBlack);
  const std::string font = args.get<std::string>(5, "body");

  const math::Layout layout = typeset(font, text, size);
  // Every node is built before the first is appended, so a failure leaves the scene as it was.
  std::vector<core::Node> nodes = math::layout_nodes(layout, x, y, color);
  // Nodes are appended in layout order, each moved out of the vector.
  for (auto& node : nodes) scene.append(std::move(node));
  return none();
}

// The Scene is unused. The label goes through the same typeset call as add_math, so the measured
// size matches what add_math draws for the same text, size and font.
PyObject* measure_math(const core::Scene&, const Args& args) {
  const std::string text = args.get<std::string>(0);
  const auto size = static_cast<float>(args.get<double>(1));
  const std::string font = args.get<std::string>(2, "body");
  const math::Layout layout = typeset(font, text, size);
  return make_tuple({to_float(layout.width), to_float(layout.ascent), to_float(layout.depth)});
}

// Builds its own font set instead of calling typeset, because it runs unknown_commands rather than
// build_layout, still inside interruptible.
PyObject* math_unknown_commands(const core::Scene&, const Args& args) {
  const std::string text = args.get<std::string>(0);
  const auto size = static_cast<float>(args.get<double>(1));
  const std::string font = args.get<std::string>(2, "body");
  const fonts::MathFontSet set = fonts_for(font);
  return to_str_list(interruptible([&] { return math::unknown_commands(set, text, size); }));
}

}  // namespace

// The color default is written "..." in the signature; the value actually used is kOpaqueBlack in
// add_math.
const SceneMethodDef add_math_method{
    {"add_math",
     {{"x"}, {"y"}, {"text"}, {"size"}, {"color", "..."}, {"font", "\"body\""}},
     "Typeset a label of plain text and TeX-like math between dollar signs, baseline origin "
     "at (x, y).\n"
     "\n"
     "Math is set with the math font set in force (set_mathtext_fontset); commands it does "
     "not know are drawn as their own letters (see math_unknown_commands).\n"
     "\n"
     "Parameters:\n"
     "  x, y: the baseline origin in points.\n"
     "  text: the label; math goes between unescaped dollar signs.\n"
     "  size: the font size in points.\n"
     "  color: an (r, g, b, a) tuple of ints 0-255, straight (not premultiplied) alpha; "
     "opaque black when omitted.\n"
     VELTRANO_DOC_FONT_FACE
     "\n"
     "Returns: None.\n"
     "\n"
     VELTRANO_DOC_RAISES_WHILE_RENDERED,
     "Scene"},
    add_math};

// nullptr fills the mutable-handler slot, and measure_math goes in the slot for handlers that take
// a const Scene.
const SceneMethodDef measure_math_method{
    {"measure_math",
     {{"text"}, {"size"}, {"font", "\"body\""}},
     "Measure a label as add_math would typeset it.\n"
     "\n"
     "Parameters:\n"
     "  text: the label; math goes between unescaped dollar signs.\n"
     "  size: the font size in points.\n"
     VELTRANO_DOC_FONT_FACE
     "\n"
     "Returns: (width, ascent, depth) in points; depth is positive below the baseline.\n"
     "\n"
     VELTRANO_DOC_RAISES_WHILE_CHANGED,
     "Scene"},
    nullptr,
    measure_math};

const SceneMethodDef math_unknown_commands_method{
    {"math_unknown_commands",
     {{"text"}, {"size"}, {"font", "\"body\""}},
     "The names of the commands in the label's math that are not understood.\n"
     "\n"
     "Parameters:\n"
     "  text: the label; math goes between unescaped dollar signs.\n"
     "  size: the font size in points.\n"
     VELTRANO_DOC_FONT_FACE
     "\n"
     "Returns: a list of command names in order of occurrence; such commands are drawn as "
     "their own letters.\n"
     "\n"
     VELTRANO_DOC_RAISES_WHILE_CHANGED,
     "Scene"},
    nullptr,
    math_unknown_commands};

}  // namespace veltrano::py
