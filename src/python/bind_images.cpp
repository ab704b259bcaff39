#include "python/bindings.hpp"

#include "color/colormapped_image.hpp"
#include "core/images.hpp"

namespace veltrano::py {

namespace {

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

  auto image = color::colormapped_image(values.values, layout, lut.bytes, norm, vmin, vmax);
  scene.append(core::Node{core::image_node(std::move(image), x, y, w, h)});
  return none();
}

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

const SceneMethodDef add_colormapped_image_method{
    {"add_colormapped_image",
     {{"values"}, {"width"}, {"height"}, {"vmin"}, {"vmax"}, {"lut"}, {"origin_upper"},
      {"x"}, {"y"}, {"w"}, {"h"},
      {"norm", "\"linear\""},
      {"flip_x", "False"}},
     "Colormap a 2-D field natively and add it as an image filling the rect (x, y, w, h); "
     "non-finite values become transparent. origin_upper places data row 0 at the top; flip_x "
     "mirrors the columns for an axis whose data runs right to left. Both are resolved into the "
     "pixel order, because the destination rect is normalised before it reaches a backend.",
     "Scene"},
    add_colormapped_image};

const SceneMethodDef add_image_method{
    {"add_image",
     {{"rgba"}, {"width"}, {"height"}, {"x"}, {"y"}, {"w"}, {"h"},
      {"flip_x", "False"},
      {"flip_y", "False"}},
     "Add an RGBA8 image filling the destination rect (x, y, w, h). flip_x/flip_y mirror the "
     "pixel grid for an inverted axis, resolved into the pixels here rather than passed down as "
     "a negative extent.",
     "Scene"},
    add_image};

}  // namespace veltrano::py
