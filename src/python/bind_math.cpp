#include "python/bindings.hpp"
#include "python/result.hpp"

#include "fonts/math_fonts.hpp"
#include "fonts/resolution.hpp"
#include "math/math.hpp"

namespace veltrano::py {

namespace {

constexpr core::Color kOpaqueBlack{0, 0, 0, 255};

fonts::MathFontSet fonts_for(std::string_view selector) {
  const std::array<core::FontData, 4> body = fonts::body_faces();
  return fonts::math_fonts(fonts::math_font(), body, selector);
}

PyObject* add_math(core::Scene& scene, const Args& args) {
  const double x = args.get<double>(0);
  const double y = args.get<double>(1);
  const std::string text = args.get<std::string>(2);
  const auto size = static_cast<float>(args.get<double>(3));
  const core::Color color = args.get<core::Color>(4, kOpaqueBlack);
  const std::string font = args.get<std::string>(5, "body");

  const math::Layout layout = math::build_layout(fonts_for(font), text, size);
  // Every node is built before the first is appended, so a failure leaves the scene as it was.
  std::vector<core::Node> nodes = math::layout_nodes(layout, x, y, color);
  for (auto& node : nodes) scene.append(std::move(node));
  return none();
}

PyObject* measure_math(const core::Scene&, const Args& args) {
  const std::string text = args.get<std::string>(0);
  const auto size = static_cast<float>(args.get<double>(1));
  const std::string font = args.get<std::string>(2, "body");
  const math::Layout layout = math::build_layout(fonts_for(font), text, size);
  return make_tuple({to_float(layout.width), to_float(layout.ascent), to_float(layout.depth)});
}

PyObject* math_unknown_commands(const core::Scene&, const Args& args) {
  const std::string text = args.get<std::string>(0);
  const auto size = static_cast<float>(args.get<double>(1));
  const std::string font = args.get<std::string>(2, "body");
  return to_str_list(math::unknown_commands(fonts_for(font), text, size));
}

}  // namespace

const SceneMethodDef add_math_method{
    {"add_math",
     {{"x"}, {"y"}, {"text"}, {"size"}, {"color", "..."}, {"font", "\"body\""}},
     "Typeset a label of plain text and TeX-like math between dollar signs with its baseline "
     "origin at (x, y); color is an RGBA tuple, opaque black by default.",
     "Scene"},
    add_math};

const SceneMethodDef measure_math_method{
    {"measure_math",
     {{"text"}, {"size"}, {"font", "\"body\""}},
     "Return (width, ascent, depth) in points of a label as add_math would typeset it.",
     "Scene"},
    nullptr,
    measure_math};

const SceneMethodDef math_unknown_commands_method{
    {"math_unknown_commands",
     {{"text"}, {"size"}, {"font", "\"body\""}},
     "Return the names of the commands in the label's math that are not understood (they are "
     "drawn as their own letters), in order of occurrence.",
     "Scene"},
    nullptr,
    math_unknown_commands};

}  // namespace veltrano::py
