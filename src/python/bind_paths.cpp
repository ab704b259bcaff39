/*
 * Scene methods for vector paths and drawing groups. add_path turns a point list into a polyline
 * path and attaches a stroke only when a stroke colour is given. It copies the optional fill,
 * parses the cap, join and fill-rule names, and appends a single PathNode. begin_group and
 * end_group bracket later drawing calls. begin_group packs an affine transform, optional rectangle
 * and circle clips and an opacity into a GroupSpec and opens a group. end_group closes the
 * innermost open group, so calls must be paired for the content to be drawn.
 */
#include "python/bindings.hpp"

#include "core/builders.hpp"

namespace veltrano::py {

namespace {

// Optional arguments arrive as empty optionals when None or omitted. Indices follow
// add_path_method's parameter list.
PyObject* add_path(core::Scene& scene, const Args& args) {
  auto points = args.get<std::vector<core::Point>>(0);
  const auto stroke_color = args.optional<core::Color>(1);
  const double stroke_width = args.get<double>(2, 1.0);
  const auto fill_color = args.optional<core::Color>(3);
  const bool close = args.get<bool>(4, false);
  auto dash = args.optional<std::vector<float>>(5);
  const std::string cap = args.get<std::string>(6, "butt");
  const std::string join = args.get<std::string>(7, "round");
  const std::string fill_rule = args.get<std::string>(8, "nonzero");

  core::PathNode node;
  // With close set, the path joins the last point back to the first.
  node.path = core::polyline_path(points, close);
  // Width, dash, cap and join affect the node only when a stroke colour is given; without one,
  // node.stroke is not assigned here.
  if (stroke_color) {
    node.stroke = core::make_stroke(*stroke_color, stroke_width, std::move(dash),
                                    core::parse_cap(cap), core::parse_join(join));
  }
  // The fill is copied as an optional; an empty one leaves the inside unfilled.
  node.fill = fill_color;
  node.fill_rule = core::parse_fill_rule(fill_rule);
  scene.append(core::Node{std::move(node)});
  return none();
}

// Transform coefficients come in a..f order. A point (x, y) maps to (a*x + c*y + e, b*x + d*y +
// f): for example, a = d = 2 and e = f = 10 send (1, 1) to (12, 12).
PyObject* begin_group(core::Scene& scene, const Args& args) {
  core::GroupSpec params;
  params.transform = {args.get<double>(0), args.get<double>(1), args.get<double>(2),
                    args.get<double>(3), args.get<double>(4), args.get<double>(5)};
  // The rectangle and circle clips are read independently, so both may be set on one group.
  params.clip_rect = args.optional<Float4>(6);
  // Opacity is read as float and falls back to 1.0.
  params.opacity = args.get<float>(7, 1.0f);
  params.clip_circle = args.optional<Float3>(8);
  core::begin_group(scene, params);
  return none();
}

// Takes no arguments; the Args parameter exists only to match the handler signature.
PyObject* end_group(core::Scene& scene, const Args&) {
  core::end_group(scene);
  return none();
}

}  // namespace

const SceneMethodDef add_path_method{
    {"add_path",
     {{"points"},
      {"stroke_color", "None"},
      {"stroke_width", "1.0"},
      {"fill_color", "None"},
      {"close", "False"},
      {"dash", "None"},
      {"cap", "\"butt\""},
      {"join", "\"round\""},
      {"fill_rule", "\"nonzero\""}},
     "Append a polyline or polygon through the given points.\n"
     "\n"
     "Parameters:\n"
     "  points: a sequence of (x, y) in points, in the current group's space.\n"
     "  stroke_color: outline colour, an (r, g, b, a) tuple of ints 0-255, straight (not "
     "premultiplied) alpha; None draws no outline.\n"
     "  stroke_width: outline width in points.\n"
     "  fill_color: fill colour, an (r, g, b, a) tuple of ints 0-255, straight (not "
     "premultiplied) alpha; None leaves the inside empty.\n"
     "  close: join the last point back to the first.\n"
     "  dash: on/off dash lengths in points; None, or fewer than two entries, draws solid.\n"
     "  cap: line ends: \"butt\", \"round\" or \"square\"; any other name is butt.\n"
     "  join: corners: \"miter\", \"round\" or \"bevel\"; any other name is round.\n"
     "  fill_rule: \"nonzero\" or \"evenodd\"; any other name is nonzero.\n"
     "\n"
     "Returns: None.\n"
     "\n"
     VELTRANO_DOC_RAISES_WHILE_RENDERED,
     "Scene"},
    add_path};

// The Python parameter "clip" is the rectangle at index 6 and fills GroupSpec's clip_rect.
const SceneMethodDef begin_group_method{
    {"begin_group",
     {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"},
      {"clip", "None"},
      {"opacity", "1.0"},
      {"clip_circle", "None"}},
     "Open a group with an affine transform, an optional clip and an opacity; later drawing "
     "calls go into it until end_group().\n"
     "\n"
     "A group is drawn only once it is closed.\n"
     "\n"
     "Parameters:\n"
     "  a, b, c, d, e, f: the transform: a point (x, y) inside the group is drawn at (a*x + "
     "c*y + e, b*x + d*y + f) in the parent.\n"
     "  clip: None, or a rectangle (x, y, w, h) in points in the group's own space.\n"
     "  opacity: the group's opacity, 0.0 to 1.0, applied to its content as a whole.\n"
     "  clip_circle: None, or a circle (cx, cy, r) in points in the group's own space.\n"
     "\n"
     "Returns: None.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert; ValueError "
     "for a colour tuple that does not have four entries; ValueError for a clip tuple of "
     "the wrong length or groups nested too deeply; RuntimeError \"Already borrowed\" while "
     "the scene is being rendered.",
     "Scene"},
    begin_group};

// An empty parameter list, so end_group accepts no arguments.
const SceneMethodDef end_group_method{
    {"end_group", {}, 
     "Close the innermost open group; does nothing when none is open.\n"
     "\n"
     "Returns: None.\n"
     "\n"
     "Raises: RuntimeError \"Already borrowed\" while the scene is being rendered.", "Scene"},
    end_group};

}  // namespace veltrano::py
