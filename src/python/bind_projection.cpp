/*
 * Functions for 3-D projection. cube_screen_bbox projects the unit cube's eight corners through
 * the camera for (elev, azim) and returns their bounding box, which a caller uses to pick the
 * scale. project3d maps data-space vertex arrays through the data box, the same camera and the
 * viewport into device x, device y and depth. Both build the camera with projection::make_camera
 * from the same two angles, so the same elev and azim in both calls refer to one view.
 */
#include "python/bindings.hpp"
#include "python/result.hpp"

#include "projection/camera.hpp"

namespace veltrano::py {

namespace {

PyObject* cube_screen_bbox(const Args& args) {
  const double elev = args.get<double>(0);
  const double azim = args.get<double>(1);
  const auto box = projection::cube_screen_bbox(projection::make_camera(elev, azim));
  // The tuple order is min_x, max_x, min_y, max_y: both x bounds first, then both y bounds.
  return to_float_tuple(std::array{box.min_x, box.max_x, box.min_y, box.max_y});
}

PyObject* project3d(const Args& args) {
  const auto xs = args.get<F64Data>(0);
  const auto ys = args.get<F64Data>(1);
  const auto zs = args.get<F64Data>(2);
  const double elev = args.get<double>(3);
  const double azim = args.get<double>(4);
  // Each axis is given as a minimum and a span; the docstring describes this box as mapped onto
  // the unit cube.
  projection::DataBox box;
  box.xmin = args.get<double>(5);
  box.xspan = args.get<double>(6);
  box.ymin = args.get<double>(7);
  box.yspan = args.get<double>(8);
  box.zmin = args.get<double>(9);
  box.zspan = args.get<double>(10);
  // ccx and ccy are the scene target, scx and scy the camera-plane centre, and scale the points
  // per camera-plane unit.
  projection::Viewport viewport;
  viewport.ccx = args.get<double>(11);
  viewport.ccy = args.get<double>(12);
  viewport.scx = args.get<double>(13);
  viewport.scy = args.get<double>(14);
  viewport.scale = args.get<double>(15);
  const auto out = projection::project3d(xs.values, ys.values, zs.values,
                                         projection::make_camera(elev, azim), box, viewport);
  // Each list is held in a PyRef until all three exist. release() then passes them on to
  // make_tuple.
  PyRef x{to_float_list(out.x)};
  PyRef y{to_float_list(out.y)};
  PyRef depth{to_float_list(out.depth)};
  return make_tuple({x.release(), y.release(), depth.release()});
}

}  // namespace

const FunctionDef cube_screen_bbox_function{
    {"cube_screen_bbox",
     {{"elev"}, {"azim"}},
     "Bounding box of the unit cube's eight corners projected through the camera.\n"
     "\n"
     "The caller needs it to work out the device scale before any vertex can be projected.\n"
     "\n"
     "Parameters:\n"
     "  elev, azim: the camera's elevation and azimuth in degrees.\n"
     "\n"
     "Returns: (min_x, max_x, min_y, max_y) in camera-plane units.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert."},
    cube_screen_bbox};

const FunctionDef project3d_function{
    {"project3d",
     {{"xs"}, {"ys"}, {"zs"}, {"elev"}, {"azim"}, {"xmin"}, {"xspan"}, {"ymin"}, {"yspan"},
      {"zmin"}, {"zspan"}, {"ccx"}, {"ccy"}, {"scx"}, {"scy"}, {"scale"}},
     "Project data-space vertices to the scene through the 3-D camera in one pass.\n"
     "\n"
     "The 3-D analogue of add_line_xform's native transform.\n"
     "\n"
     "Parameters:\n"
     "  xs, ys, zs: the vertices, each a float64 buffer (such as a NumPy array) or a "
     "sequence of floats; the shortest sets the count.\n"
     "  elev, azim: the camera's elevation and azimuth in degrees.\n"
     "  xmin, xspan, ymin, yspan, zmin, zspan: the data box, mapped onto the unit cube.\n"
     "  ccx, ccy: the scene point (points) the camera-plane centre goes to.\n"
     "  scx, scy: the camera-plane centre.\n"
     "  scale: points per camera-plane unit.\n"
     "\n"
     "Returns: (device_x, device_y, depth) lists parallel to the inputs; non-finite input "
     "stays non-finite.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert."},
    project3d};

}  // namespace veltrano::py
