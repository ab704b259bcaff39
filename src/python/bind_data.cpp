#include "python/bindings.hpp"
#include "python/boundary.hpp"
#include "python/result.hpp"

#include "data/contour_lines.hpp"
#include "data/contourf_image.hpp"
#include "data/hexbin.hpp"
#include "data/histogram.hpp"
#include "data/kde.hpp"
#include "data/ranges.hpp"

namespace veltrano::py {

namespace {

PyObject* extent_or_none(const std::optional<data::Extent>& e) {
  if (!e) return none();
  return to_float_tuple(std::array{e->lo, e->hi});
}

PyObject* data_range(const Args& args) {
  return extent_or_none(data::data_range(args.get<F64Data>(0).values));
}

PyObject* positive_range(const Args& args) {
  return extent_or_none(data::positive_range(args.get<F64Data>(0).values));
}

PyObject* paired_range(const Args& args) {
  const auto xs = args.get<F64Data>(0);
  const auto ys = args.get<F64Data>(1);
  const auto e = data::paired_range(xs.values, ys.values);
  if (!e) return none();
  PyRef x{extent_or_none(e->x)};
  PyRef y{extent_or_none(e->y)};
  return make_tuple({x.release(), y.release()});
}

PyObject* offset_range(const Args& args) {
  const auto values = args.get<F64Data>(0);
  const auto offsets = args.get<F64Data>(1);
  const bool two_sided = args.get<bool>(2, true);
  return extent_or_none(data::offset_range(values.values, offsets.values, two_sided));
}

PyObject* histogram(const Args& args) {
  // Without a range the extent of the values is wanted, and found while they are copied.
  const bool given_range = args.raw(2) != nullptr && args.raw(2) != Py_None;
  const data::Snapshot values = given_range ? args.get<F64Snapshot>(0).data
                                            : args.get<ScannedF64Snapshot>(0).data;
  const uint64_t bins = args.get<uint64_t>(1);
  const auto range = args.optional<core::Point>(2);
  const bool density = args.get<bool>(3, false);
  std::optional<std::pair<double, double>> bounds;
  if (range) bounds.emplace(range->x, range->y);
  const auto h = without_gil([&] {
    return data::histogram(values.values(), bounds ? std::nullopt : values.finite_extent(), bins,
                           bounds, density);
  });
  PyRef edges{to_float_list(h.edges)};
  PyRef counts{to_float_list(h.counts)};
  return make_tuple({edges.release(), counts.release()});
}

data::Bounds2d bounds_at(const Args& args, size_t first) {
  data::Bounds2d box;
  box.xlo = args.get<double>(first);
  box.xhi = args.get<double>(first + 1);
  box.ylo = args.get<double>(first + 2);
  box.yhi = args.get<double>(first + 3);
  return box;
}

PyObject* hist2d(const Args& args) {
  const auto xs = args.get<F64Snapshot>(0);
  const auto ys = args.get<F64Snapshot>(1);
  const uint64_t nx = args.get<uint64_t>(2);
  const uint64_t ny = args.get<uint64_t>(3);
  const data::Bounds2d box = bounds_at(args, 4);
  return to_float_list(without_gil(
      [&] { return data::hist2d(xs.data.values(), ys.data.values(), nx, ny, box); }));
}

PyObject* gaussian_kde(const Args& args) {
  const auto samples = args.get<FloatList>(0);
  const auto grid = args.get<FloatList>(1);
  const double bandwidth = args.get<double>(2);
  return to_float_list(
      without_gil([&] { return data::gaussian_kde(samples.values, grid.values, bandwidth); }));
}

PyObject* hexbin(const Args& args) {
  const auto xs = args.get<F64Data>(0);
  const auto ys = args.get<F64Data>(1);
  const uint64_t gridsize = args.get<uint64_t>(2);
  const data::Bounds2d box = bounds_at(args, 3);
  const auto cells = without_gil([&] { return data::hexbin(xs.values, ys.values, gridsize, box); });
  return to_list(cells, [](const data::HexCell& c) {
    return make_tuple(
        {PyFloat_FromDouble(c.x), PyFloat_FromDouble(c.y), PyFloat_FromDouble(c.count)});
  });
}

PyObject* contour_lines(const Args& args) {
  const auto values = args.get<F64Data>(0);
  const uint64_t w = args.get<uint64_t>(1);
  const uint64_t h = args.get<uint64_t>(2);
  const auto levels = args.get<F64Data>(3);
  const auto lines =
      without_gil([&] { return data::contour_lines(values.values, w, h, levels.values); });
  return to_list(lines, [](const data::ContourLine& line) {
    PyRef points{to_list(line.points, [](const data::ContourPoint& p) {
      return make_tuple({PyFloat_FromDouble(p.x), PyFloat_FromDouble(p.y)});
    })};
    return make_tuple({PyLong_FromUnsignedLong(line.level_index), PyBool_FromLong(line.closed),
                       points.release()});
  });
}

PyObject* contourf_image(const Args& args) {
  const auto values = args.get<F64Data>(0);
  const uint64_t w = args.get<uint64_t>(1);
  const uint64_t h = args.get<uint64_t>(2);
  const auto edges = args.get<F64Data>(3);
  const auto lut = args.get<ByteList>(4);
  const uint64_t upsample = args.get<uint64_t>(5);
  const auto image = without_gil([&] {
    return data::contourf_image(values.values, w, h, edges.values, lut.bytes, upsample);
  });
  PyRef rgba{to_bytes(image.rgba)};
  return make_tuple({rgba.release(), PyLong_FromUnsignedLongLong(image.width),
                     PyLong_FromUnsignedLongLong(image.height)});
}

}  // namespace

const FunctionDef data_range_function{
    {"data_range",
     {{"values"}},
     "Finite minimum and maximum of `values` as (lo, hi), or None when nothing is finite, so "
     "that autoscaling ignores NaN and infinities."},
    data_range};

const FunctionDef positive_range_function{
    {"positive_range",
     {{"values"}},
     "Like data_range, restricted to strictly positive values, for log-family scales."},
    positive_range};

const FunctionDef paired_range_function{
    {"paired_range",
     {{"xs"}, {"ys"}},
     "((xlo, xhi), (ylo, yhi)) over the vertices whose both coordinates are finite, or None.\n\n"
     "Vertices are scanned rather than the two arrays independently, so a point such as "
     "(100.0, NaN), which is not drawn, does not stretch the x axis."},
    paired_range};

const FunctionDef offset_range_function{
    {"offset_range",
     {{"values"}, {"offsets"}, {"two_sided", "True"}},
     "Finite extent of values[i] + offsets[i] and, when `two_sided`, values[i] - offsets[i], "
     "without materialising either sequence; None when nothing is finite.\n\n"
     "Error bars extend both ways; a bar runs from its base to base + height only, and "
     "treating it as two-sided would invent a mirrored negative bound."},
    offset_range};

const FunctionDef histogram_function{
    {"histogram", {{"values"}, {"bins"}, {"range", "None"}, {"density", "False"}}, ""},
    histogram};

const FunctionDef contour_lines_function{
    {"contour_lines", {{"values"}, {"w"}, {"h"}, {"levels"}}, ""}, contour_lines};

const FunctionDef contourf_image_function{
    {"contourf_image", {{"values"}, {"w"}, {"h"}, {"edges"}, {"band_lut"}, {"upsample"}}, ""},
    contourf_image};

const FunctionDef hist2d_function{
    {"hist2d", {{"xs"}, {"ys"}, {"nx"}, {"ny"}, {"xlo"}, {"xhi"}, {"ylo"}, {"yhi"}}, ""},
    hist2d};

const FunctionDef gaussian_kde_function{
    {"gaussian_kde", {{"samples"}, {"grid"}, {"bandwidth"}}, ""}, gaussian_kde};

const FunctionDef hexbin_function{
    {"hexbin", {{"xs"}, {"ys"}, {"gridsize"}, {"xlo"}, {"xhi"}, {"ylo"}, {"yhi"}}, ""}, hexbin};

}  // namespace veltrano::py
