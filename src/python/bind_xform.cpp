/*
 * Exposes four Scene methods that draw data series through a native data-to-scene mapping: a
 * filled band between two edges, a stroked polyline, and markers with either one shared fill or
 * one fill per point. Each binding pulls its arguments out of Args by position and combines the
 * four affine numbers and the two scale names into a core::DataTransform. It then passes the
 * arrays, the transform and the style to the core builder of the same name and returns None. The
 * SceneMethodDef tables at the end pair each binding with its parameter list and docstring, so the
 * indices a binding reads must match the order of that list. Shared docstring sentences are macros
 * joined into the literals by adjacent string concatenation.
 */
#include "python/bindings.hpp"

#include "core/builders.hpp"
#include "core/line_xform.hpp"
#include "core/markers.hpp"

namespace veltrano::py {

// Parameter sentences the data-space builders below share.
#define VELTRANO_DOC_DATA_MAP                                                                   \
  "  ax, bx, ay, by: the data-to-scene map: a data point (x, y) is drawn at (ax * fx(x) + "    \
  "bx, ay * fy(y) + by) points, fx and fy being the axis scales.\n"
// Spliced into the two marker docstrings only; the shape names it lists are handed to the core
// marker code as strings and not checked here.
#define VELTRANO_DOC_MARKER_SHAPE                                                               \
  "  marker: the shape: \"^\" and \"v\" triangles, \"s\" square, \"D\" diamond, \"+\" and \"x\" " \
  "crosses; any other name is a circle.\n"                                                     \
  "  diameter: the marker size in points.\n"
// Documents edge_color and edge_width, which marker_tail reads at indices 9 and 10 for both marker
// methods.
#define VELTRANO_DOC_MARKER_EDGE                                                                \
  "  edge_color: outline colour, an (r, g, b, a) tuple of ints 0-255, straight (not "          \
  "premultiplied) alpha; None draws no outline.\n"                                             \
  "  edge_width: outline width in points.\n"

namespace {

// ax, bx, ay, by at parameters first..first+3; the scale names are converted last, in
// parameter order, by the caller.
struct AffineArgs {
  // Field order follows the parameter order ax, bx, ay, by, so affine_at can fill them from a
  // braced list.
  double ax, bx, ay, by;
};

// A braced initializer list evaluates its elements left to right, so the four conversions run in
// parameter order and a bad ax is reported before a bad bx.
AffineArgs affine_at(const Args& args, size_t first) {
  return {args.get<double>(first), args.get<double>(first + 1), args.get<double>(first + 2),
          args.get<double>(first + 3)};
}

// The scale names go through core::ScaleFn::parse; with linear scales and ax = 2, bx = 10, a data
// x of 3 lands at 2 * 3 + 10 = 16 points.
core::DataTransform data_transform(const AffineArgs& a, const std::string& x_scale,
                                   const std::string& y_scale) {
  return {core::ScaleFn::parse(x_scale), core::ScaleFn::parse(y_scale), a.ax, a.bx, a.ay, a.by};
}

// Indices follow add_band_xform_method: seq 0, lo 1, hi 2, ax..by 3-6, fill_color 7, swap_axes 8,
// x_scale 9, y_scale 10.
PyObject* add_band_xform(core::Scene& scene, const Args& args) {
  const auto seq = args.get<F64Data>(0);
  const auto lo = args.get<F64Data>(1);
  const auto hi = args.get<F64Data>(2);
  const AffineArgs affine = affine_at(args, 3);
  const auto fill = args.get<core::Color>(7);
  // Omitted means no swap; a given value must be a real bool or NumPy bool, since FromPython<bool>
  // refuses ints.
  const bool swap_axes = args.get<bool>(8, false);
  const auto x_scale = args.get<std::string>(9, "linear");
  const auto y_scale = args.get<std::string>(10, "linear");
  core::add_band_xform(scene, seq.values, lo.values, hi.values,
                       data_transform(affine, x_scale, y_scale), fill, swap_axes);
  return none();
}

// Indices follow add_line_xform_method: xs 0, ys 1, affine 2-5, stroke_color 6, the stroke
// settings 7-12 and the scales 13 and 14.
PyObject* add_line_xform(core::Scene& scene, const Args& args) {
  const auto xs = args.get<F64Data>(0);
  const auto ys = args.get<F64Data>(1);
  const AffineArgs affine = affine_at(args, 2);
  const auto color = args.get<core::Color>(6);
  const double width = args.get<double>(7, 1.0);
  // Omitted and None both yield nullopt; the vector is moved into the stroke, which is why dash is
  // not const.
  auto dash = args.optional<std::vector<float>>(8);
  // Cap and join stay strings until the stroke is built, where parse_cap and parse_join turn them
  // into core values.
  const auto cap = args.get<std::string>(9, "round");
  const auto join = args.get<std::string>(10, "round");
  const bool simplify = args.get<bool>(11, true);
  // Passed together with simplify as one braced aggregate, so both reach the builder even when
  // simplify is false.
  const double threshold = args.get<double>(12, 0.1);
  const auto x_scale = args.get<std::string>(13, "linear");
  const auto y_scale = args.get<std::string>(14, "linear");
  core::add_line_xform(scene, xs.values, ys.values, data_transform(affine, x_scale, y_scale),
                       core::make_stroke(color, width, std::move(dash), core::parse_cap(cap),
                                         core::parse_join(join)),
                       {simplify, threshold});
  return none();
}

// The parameters after the fill (or colors) argument, shared by both marker methods.
struct MarkerTail {
  // Empty when edge_color is omitted or None; the width still defaults to 1.0 in that case.
  core::MarkerEdge edge;
  std::string x_scale, y_scale;
};

// Reads indices 9-12, which sit at the same positions in both marker tables because fill_color and
// colors both occupy index 8; it is called after the index-8 read so conversion still runs in
// parameter order.
MarkerTail marker_tail(const Args& args) {
  MarkerTail tail;
  tail.edge.color = args.optional<core::Color>(9);
  tail.edge.width = args.get<double>(10, 1.0);
  tail.x_scale = args.get<std::string>(11, "linear");
  tail.y_scale = args.get<std::string>(12, "linear");
  return tail;
}

// Indices follow add_markers_xform_method: marker 6 and diameter 7 are required, fill_color is 8,
// and marker_tail covers the rest.
PyObject* add_markers_xform(core::Scene& scene, const Args& args) {
  const auto xs = args.get<F64Data>(0);
  const auto ys = args.get<F64Data>(1);
  const AffineArgs affine = affine_at(args, 2);
  // Kept as a string; the shape name reaches the core builder unparsed.
  const auto marker = args.get<std::string>(6);
  const double diameter = args.get<double>(7);
  const auto fill = args.get<core::Color>(8);
  const MarkerTail tail = marker_tail(args);
  core::add_markers_xform(scene, xs.values, ys.values,
                          data_transform(affine, tail.x_scale, tail.y_scale), marker, diameter,
                          fill, tail.edge);
  return none();
}

// Same layout as add_markers_xform except that index 8 is a sequence of 4-tuples, one per point;
// each tuple is converted separately, so one bad entry fails the whole call.
PyObject* add_markers_xform_colored(core::Scene& scene, const Args& args) {
  const auto xs = args.get<F64Data>(0);
  const auto ys = args.get<F64Data>(1);
  const AffineArgs affine = affine_at(args, 2);
  const auto marker = args.get<std::string>(6);
  const double diameter = args.get<double>(7);
  const auto colors = args.get<std::vector<core::Color>>(8);
  const MarkerTail tail = marker_tail(args);
  core::add_markers_xform_colored(scene, xs.values, ys.values,
                                  data_transform(affine, tail.x_scale, tail.y_scale), marker,
                                  diameter, colors, tail.edge);
  return none();
}

}  // namespace

// Entry order defines the argument indices the binding reads; the default texts here and the
// fallbacks passed to get() in the binding are written separately and must be kept in step.
const SceneMethodDef add_band_xform_method{
    {"add_band_xform",
     {{"seq"}, {"lo"}, {"hi"}, {"ax"}, {"bx"}, {"ay"}, {"by"},
      {"fill_color"},
      {"swap_axes", "False"},
      {"x_scale", "\"linear\""},
      {"y_scale", "\"linear\""}},
     "Fill the band between lo and hi along seq, mapping the data natively.\n"
     "\n"
     "The band runs over the shortest of the three arrays; non-finite points are skipped, "
     "and fewer than three drawable points add nothing.\n"
     "\n"
     "Parameters:\n"
     "  seq: the positions along the band, a float64 buffer (such as a NumPy array) or a "
     "sequence of floats.\n"
     "  lo, hi: the lower and upper edge at each position, each a float64 buffer (such as a "
     "NumPy array) or a sequence of floats.\n"
     VELTRANO_DOC_DATA_MAP
     "  fill_color: an (r, g, b, a) tuple of ints 0-255, straight (not premultiplied) alpha.\n"
     "  swap_axes: put seq on the y axis and lo/hi on the x axis, for a vertical band.\n"
     VELTRANO_DOC_AXIS_SCALES
     "\n"
     "Returns: None.\n"
     "\n"
     VELTRANO_DOC_RAISES_WHILE_RENDERED,
     "Scene"},
    add_band_xform};

// Fifteen parameters, within the limit of twenty that call.cpp enforces per declaration; the last
// eight have defaults.
const SceneMethodDef add_line_xform_method{
    {"add_line_xform",
     {{"xs"}, {"ys"}, {"ax"}, {"bx"}, {"ay"}, {"by"},
      {"stroke_color"},
      {"stroke_width", "1.0"},
      {"dash", "None"},
      {"cap", "\"round\""},
      {"join", "\"round\""},
      {"simplify", "True"},
      {"simplify_threshold", "0.1"},
      {"x_scale", "\"linear\""},
      {"y_scale", "\"linear\""}},
     "Stroke a polyline through the data points, mapping the data natively.\n"
     "\n"
     "A non-finite point breaks the line into separate pieces.\n"
     "\n"
     "Parameters:\n"
     "  xs, ys: the data, each a float64 buffer (such as a NumPy array) or a sequence of "
     "floats; the shorter one sets the length.\n"
     VELTRANO_DOC_DATA_MAP
     "  stroke_color: an (r, g, b, a) tuple of ints 0-255, straight (not premultiplied) "
     "alpha.\n"
     "  stroke_width: line width in points.\n"
     "  dash: on/off dash lengths in points; None, or fewer than two entries, draws solid.\n"
     "  cap: line ends: \"butt\", \"round\" or \"square\"; any other name is butt.\n"
     "  join: corners: \"miter\", \"round\" or \"bevel\"; any other name is round.\n"
     "  simplify: merge runs of nearly collinear points before drawing.\n"
     "  simplify_threshold: the width in points of the corridor points are merged within.\n"
     VELTRANO_DOC_AXIS_SCALES
     "\n"
     "Returns: None.\n"
     "\n"
     VELTRANO_DOC_RAISES_WHILE_RENDERED,
     "Scene"},
    add_line_xform};

// Thirteen parameters; edge_color defaults to None, which the binding reads with Args::optional
// rather than get.
const SceneMethodDef add_markers_xform_method{
    {"add_markers_xform",
     {{"xs"}, {"ys"}, {"ax"}, {"bx"}, {"ay"}, {"by"},
      {"marker"},
      {"diameter"},
      {"fill_color"},
      {"edge_color", "None"},
      {"edge_width", "1.0"},
      {"x_scale", "\"linear\""},
      {"y_scale", "\"linear\""}},
     "Add one marker at every finite mapped data point, as a single node.\n"
     "\n"
     "Parameters:\n"
     "  xs, ys: the data, each a float64 buffer (such as a NumPy array) or a sequence of "
     "floats; the shorter one sets the count.\n"
     VELTRANO_DOC_DATA_MAP
     VELTRANO_DOC_MARKER_SHAPE
     "  fill_color: an (r, g, b, a) tuple of ints 0-255, straight (not premultiplied) alpha.\n"
     VELTRANO_DOC_MARKER_EDGE
     VELTRANO_DOC_AXIS_SCALES
     "\n"
     "Returns: None.\n"
     "\n"
     VELTRANO_DOC_RAISES_WHILE_RENDERED,
     "Scene"},
    add_markers_xform};

// Differs from add_markers_xform_method only at index 8, colors in place of fill_color, which
// keeps marker_tail's indices valid for both.
const SceneMethodDef add_markers_xform_colored_method{
    {"add_markers_xform_colored",
     {{"xs"}, {"ys"}, {"ax"}, {"bx"}, {"ay"}, {"by"},
      {"marker"},
      {"diameter"},
      {"colors"},
      {"edge_color", "None"},
      {"edge_width", "1.0"},
      {"x_scale", "\"linear\""},
      {"y_scale", "\"linear\""}},
     "Like add_markers_xform with one fill colour per data point.\n"
     "\n"
     "Parameters:\n"
     "  xs, ys: the data, each a float64 buffer (such as a NumPy array) or a sequence of "
     "floats.\n"
     VELTRANO_DOC_DATA_MAP
     VELTRANO_DOC_MARKER_SHAPE
     "  colors: a sequence of fill colours, each an (r, g, b, a) tuple of ints 0-255, "
     "straight (not premultiplied) alpha; the shortest of xs, ys and colors sets the count.\n"
     VELTRANO_DOC_MARKER_EDGE
     VELTRANO_DOC_AXIS_SCALES
     "\n"
     "Returns: None.\n"
     "\n"
     VELTRANO_DOC_RAISES_WHILE_RENDERED,
     "Scene"},
    add_markers_xform_colored};

}  // namespace veltrano::py
