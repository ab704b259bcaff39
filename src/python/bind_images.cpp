/*
 * Python bindings that add raster images to a Scene: one colour-maps a grid of float samples
 * through an RGBA lookup table, and the other takes ready-made RGBA bytes. Each handler reads its
 * positional arguments by index, in the order its SceneMethodDef declares them. It builds the
 * image with the colour or core helper, wraps it in an image node stretched over the rectangle (x,
 * y, w, h), and appends that node to the scene. The method definitions pair each handler with its
 * parameter names, defaults and docstring, and register it as a Scene method.
 */
#include "python/bindings.hpp"

#include "color/colormapped_image.hpp"
#include "core/images.hpp"

namespace veltrano::py {

namespace {

// Argument indices follow the parameter list in add_colormapped_image_method. Indices 11 and 12
// fall back to "linear" and false, the same defaults the definition declares. The FieldLayout
// gathers the size, the row orientation and the column mirroring.
PyObject* add_colormapped_image(core::Scene& scene, const Args& args) {
  const auto values = args.get<F64Data>(0);
  color::FieldLayout layout;
  layout.width = args.get<uint32_t>(1);
  layout.height = args.get<uint32_t>(2);
  const double vmin = args.get<double>(3);
  const double vmax = args.get<double>(4);
  const auto lut = args.get<ByteList>(5);
  layout.origin_upper = args.get<bool>(6);
  const double x = args.get<double>(7), y = args.get<double>(8);
  const double w = args.get<double>(9), h = args.get<double>(10);
  const auto norm = args.get<std::string>(11, "linear");
  layout.flip_x = args.get<bool>(12, false);

  // The image is built completely before the scene is touched, so an exception from
  // colormapped_image leaves the scene unchanged.
  auto image = color::colormapped_image(values.values, layout, lut.bytes, norm, vmin, vmax);
  scene.append(core::Node{core::image_node(std::move(image), x, y, w, h)});
  return none();
}

// The byte list is held non-const so its buffer can be handed to rgba_image with std::move.
PyObject* add_image(core::Scene& scene, const Args& args) {
  auto rgba = args.get<ByteList>(0);
  const auto width = args.get<uint32_t>(1);
  const auto height = args.get<uint32_t>(2);
  const double x = args.get<double>(3), y = args.get<double>(4);
  const double w = args.get<double>(5), h = args.get<double>(6);
  const bool flip_x = args.get<bool>(7, false);
  const bool flip_y = args.get<bool>(8, false);

  auto image = core::rgba_image(std::move(rgba.bytes), width, height, flip_x, flip_y);
  scene.append(core::Node{core::image_node(std::move(image), x, y, w, h)});
  return none();
}

}  // namespace

// Registered in the first handler slot, which takes a mutable Scene. Defaults listed here are
// repeated in the args.get calls above, so a change to one must be made in both.
const SceneMethodDef add_colormapped_image_method{
    {"add_colormapped_image",
     {{"values"}, {"width"}, {"height"}, {"vmin"}, {"vmax"}, {"lut"}, {"origin_upper"},
      {"x"}, {"y"}, {"w"}, {"h"},
      {"norm", "\"linear\""},
      {"flip_x", "False"}},
     "Colour-map a 2-D field natively and add it as an image filling the rectangle (x, y, "
     "w, h).\n"
     "\n"
     "Non-finite values become transparent.\n"
     "\n"
     "Parameters:\n"
     "  values: width * height floats, row by row, a float64 buffer (such as a NumPy array) "
     "or a sequence of floats.\n"
     "  width, height: the field's size in samples.\n"
     "  vmin, vmax: the data values mapped to the first and last table entry.\n"
     "  lut: a 1024-byte RGBA lookup table (as colormap_rgba_lut returns): entry i at bytes "
     "4i to 4i + 3.\n"
     "  origin_upper: True puts data row 0 at the top, False at the bottom.\n"
     "  x, y, w, h: the destination rectangle in points.\n"
     "  norm: the value scale: \"linear\", \"log\", \"symlog\", \"symlog:<threshold>\" or "
     "\"logit\"; "
     "any other name is linear.\n"
     "  flip_x: mirror the columns, for an axis whose data runs right to left.\n"
     "\n"
     "Returns: None.\n"
     "\n"
     VELTRANO_DOC_RAISES_WHILE_RENDERED,
     "Scene"},
    add_colormapped_image};

// The flip_x and flip_y defaults of False match the false fallbacks at indices 7 and 8 of
// add_image.
const SceneMethodDef add_image_method{
    {"add_image",
     {{"rgba"}, {"width"}, {"height"}, {"x"}, {"y"}, {"w"}, {"h"},
      {"flip_x", "False"},
      {"flip_y", "False"}},
     "Add an RGBA image filling the destination rectangle (x, y, w, h).\n"
     "\n"
     "Parameters:\n"
     "  rgba: width * height * 4 bytes, row by row from the top, straight alpha (bytes, "
     "bytearray or a sequence of ints).\n"
     "  width, height: the image size in pixels.\n"
     "  x, y, w, h: the destination rectangle in points.\n"
     "  flip_x, flip_y: mirror the pixel grid, for an inverted axis.\n"
     "\n"
     "Returns: None.\n"
     "\n"
     VELTRANO_DOC_RAISES_WHILE_RENDERED,
     "Scene"},
    add_image};

}  // namespace veltrano::py
