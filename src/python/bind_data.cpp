/*
 * Binds the data-summary routines to Python: finite ranges for autoscaling, one- and
 * two-dimensional histograms, kernel density, hexagonal binning and contouring. Each handler
 * converts its arguments by position. The histogram, kde, hexbin and contour handlers run their
 * routines with the interpreter lock released, while the range functions run with it held. Results
 * are turned into tuples, lists or bytes, and optional extents come back as None through
 * extent_or_none. Composite results keep each finished part in a PyRef until the enclosing tuple
 * is built.
 */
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

// An empty extent becomes None; otherwise it becomes the float pair (lo, hi).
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

// When some vertex is finite, the result pairs the x and y extents, and either one may itself be
// None. The PyRef holders keep x alive while y is built.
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
  // two_sided is read at position 2 with default true, matching "True" in the FunctionDef.
  const bool two_sided = args.get<bool>(2, true);
  return extent_or_none(data::offset_range(values.values, offsets.values, two_sided));
}

PyObject* histogram(const Args& args) {
  // Without a range the extent of the values is wanted, and found while they are copied.
  const bool given_range = args.raw(2) != nullptr && args.raw(2) != Py_None;
  // With no range, ScannedF64Snapshot records the finite extent during the copy, so the values are
  // not read a second time.
  const data::Snapshot values = given_range ? args.get<F64Snapshot>(0).data
                                            : args.get<ScannedF64Snapshot>(0).data;
  const uint64_t bins = args.get<uint64_t>(1);
  // range arrives as a core::Point whose x is lo and whose y is hi.
  const auto range = args.optional<core::Point>(2);
  const bool density = args.get<bool>(3, false);
  std::optional<std::pair<double, double>> bounds;
  if (range) bounds.emplace(range->x, range->y);
  const auto h = without_gil([&] {
    // Exactly one of the two is set. With range=(0, 10), bounds is (0, 10) and the extent is
    // nullopt; with range None, bounds is empty and the snapshot's finite extent is used.
    return data::histogram(values.values(), bounds ? std::nullopt : values.finite_extent(), bins,
                           bounds, density);
  });
  // edges is held while counts is built; both are float lists, so density values need no other
  // type.
  PyRef edges{to_float_list(h.edges)};
  PyRef counts{to_float_list(h.counts)};
  return make_tuple({edges.release(), counts.release()});
}

// Reads four doubles from consecutive positions starting at first, in the order xlo, xhi, ylo,
// yhi: hist2d starts at 4 (positions 4 to 7), hexbin at 3 (positions 3 to 6).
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
  // The result is flat, with bin (ix, iy) at iy * nx + ix: for nx = 3, bin (2, 1) is item 5.
  return to_float_list(without_gil(
      [&] { return data::hist2d(xs.data.values(), ys.data.values(), nx, ny, box); }));
}

PyObject* gaussian_kde(const Args& args) {
  // Both inputs are taken as FloatList, not as a buffer, and converted before the lock is
  // released.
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
  // Each cell becomes (x, y, count), with the count returned as a float like the centre
  // coordinates.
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
  // Each line becomes (level_index, closed, points). points is built first and held in a PyRef
  // while the index and flag objects are created.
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
  // rgba is held while the width and height ints are created; the tuple then receives all three.
  return make_tuple({rgba.release(), PyLong_FromUnsignedLongLong(image.width),
                     PyLong_FromUnsignedLongLong(image.height)});
}

}  // namespace

const FunctionDef data_range_function{
    {"data_range",
     {{"values"}},
     "Finite minimum and maximum of values, so that autoscaling ignores NaN and infinities.\n"
     "\n"
     "Parameters:\n"
     "  values: a float64 buffer (such as a NumPy array) or a sequence of floats.\n"
     "\n"
     "Returns: (lo, hi), or None when nothing is finite.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert."},
    data_range};

const FunctionDef positive_range_function{
    {"positive_range",
     {{"values"}},
     "Like data_range, restricted to strictly positive values, for log-family scales.\n"
     "\n"
     "Parameters:\n"
     "  values: a float64 buffer (such as a NumPy array) or a sequence of floats.\n"
     "\n"
     "Returns: (lo, hi), or None when no value is finite and positive.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert."},
    positive_range};

const FunctionDef paired_range_function{
    {"paired_range",
     {{"xs"}, {"ys"}},
     "The extent of the vertices whose both coordinates are finite.\n"
     "\n"
     "Vertices are scanned rather than the two arrays independently, so a point such as "
     "(100.0, NaN), which is not drawn, does not stretch the x axis.\n"
     "\n"
     "Parameters:\n"
     "  xs, ys: the vertices' coordinates, each a float64 buffer (such as a NumPy array) or "
     "a sequence of floats.\n"
     "\n"
     "Returns: ((xlo, xhi), (ylo, yhi)), or None when no vertex is finite.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert."},
    paired_range};

const FunctionDef offset_range_function{
    {"offset_range",
     {{"values"}, {"offsets"}, {"two_sided", "True"}},
     "Finite extent of values[i] + offsets[i] and, when two_sided, values[i] - offsets[i], "
     "without materialising either sequence.\n"
     "\n"
     "Parameters:\n"
     "  values: the bases, a float64 buffer (such as a NumPy array) or a sequence of floats.\n"
     "  offsets: the offsets, a float64 buffer (such as a NumPy array) or a sequence of "
     "floats.\n"
     "  two_sided: include values - offsets too (error bars); False for bars that run from "
     "their base to base + height only.\n"
     "\n"
     "Returns: (lo, hi), or None when nothing is finite.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert."},
    offset_range};

// The name order matches histogram's positions: values 0, bins 1, range 2, density 3.
const FunctionDef histogram_function{
    {"histogram", {{"values"}, {"bins"}, {"range", "None"}, {"density", "False"}}, 
     "Count values into equal-width bins.\n"
     "\n"
     "Parameters:\n"
     "  values: a float64 buffer (such as a NumPy array) or a sequence of floats; "
     "non-finite values are skipped.\n"
     "  bins: the number of bins (0 counts as 1).\n"
     "  range: None for the finite minimum and maximum of values, or (lo, hi); values "
     "outside it are skipped, and hi belongs to the last bin.\n"
     "  density: divide the counts so that the histogram's area is 1.\n"
     "\n"
     "Returns: (edges, counts): bins + 1 edge floats and bins count floats.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert."},
    histogram};

// The name order matches contour_lines' positions: values 0, w 1, h 2, levels 3.
const FunctionDef contour_lines_function{
    {"contour_lines", {{"values"}, {"w"}, {"h"}, {"levels"}}, 
     "Trace the contour lines of a grid of values at each level.\n"
     "\n"
     "Parameters:\n"
     "  values: w * h floats, row by row, a float64 buffer (such as a NumPy array) or a "
     "sequence of floats; cells with a non-finite corner are skipped.\n"
     "  w, h: the grid size; grid point (i, j) is at x = i, y = j.\n"
     "  levels: the contour levels, a float64 buffer (such as a NumPy array) or a sequence "
     "of floats.\n"
     "\n"
     "Returns: a list of (level_index, closed, points) tuples, points being a list of (x, "
     "y) in grid units and level_index the position of the level in levels.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert; ValueError "
     "when values holds fewer than w * h floats."}, contour_lines};

// The name order matches contourf_image's positions 0 to 5; the Python name band_lut is read as
// lut.
const FunctionDef contourf_image_function{
    {"contourf_image", {{"values"}, {"w"}, {"h"}, {"edges"}, {"band_lut"}, {"upsample"}}, 
     "Paint filled contour bands of a grid of values into an RGBA image.\n"
     "\n"
     "Parameters:\n"
     "  values: w * h floats, row by row, a float64 buffer (such as a NumPy array) or a "
     "sequence of floats.\n"
     "  w, h: the grid size.\n"
     "  edges: the band boundaries in ascending order (n edges make n - 1 bands), a float64 "
     "buffer (such as a NumPy array) or a sequence of floats.\n"
     "  band_lut: 4 bytes (r, g, b, a) per band, straight alpha.\n"
     "  upsample: image pixels per grid step.\n"
     "\n"
     "Returns: (rgba, width, height): the image as bytes, 4 per pixel, rows from the top.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert; ValueError "
     "when values holds fewer than w * h floats; MemoryError when the image would exceed 4 "
     "GB."},
    contourf_image};

// Eight names for positions 0 to 7; bounds_at(args, 4) reads the last four.
const FunctionDef hist2d_function{
    {"hist2d", {{"xs"}, {"ys"}, {"nx"}, {"ny"}, {"xlo"}, {"xhi"}, {"ylo"}, {"yhi"}}, 
     "Count the points (xs[i], ys[i]) into an nx by ny grid of bins.\n"
     "\n"
     "Parameters:\n"
     "  xs, ys: the points' coordinates, each a float64 buffer (such as a NumPy array) or a "
     "sequence of floats; non-finite points are skipped.\n"
     "  nx, ny: the number of bins along x and y.\n"
     "  xlo, xhi, ylo, yhi: the binned box; points outside it are skipped, the upper edges "
     "belong to the last bins.\n"
     "\n"
     "Returns: a flat list of nx * ny counts, bin (ix, iy) at iy * nx + ix.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert; ValueError "
     "when nx or ny is 0; MemoryError when the grid would exceed 4 GB."},
    hist2d};

const FunctionDef gaussian_kde_function{
    {"gaussian_kde", {{"samples"}, {"grid"}, {"bandwidth"}}, 
     "Gaussian kernel density estimate of samples, evaluated at every grid point.\n"
     "\n"
     "Parameters:\n"
     "  samples: a sequence of floats.\n"
     "  grid: the points to evaluate at, a sequence of floats.\n"
     "  bandwidth: the kernel's standard deviation; 0 or less chooses one by Scott's rule.\n"
     "\n"
     "Returns: a list of densities, one per grid point (zeros when there is no sample).\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert."}, gaussian_kde};

// Seven names; bounds_at(args, 3) reads xlo to yhi from positions 3 to 6.
const FunctionDef hexbin_function{
    {"hexbin", {{"xs"}, {"ys"}, {"gridsize"}, {"xlo"}, {"xhi"}, {"ylo"}, {"yhi"}}, 
     "Count points into a hexagonal grid of two interleaved lattices.\n"
     "\n"
     "Parameters:\n"
     "  xs, ys: the points' coordinates, each a float64 buffer (such as a NumPy array) or a "
     "sequence of floats; non-finite points are skipped.\n"
     "  gridsize: the number of hexagons along x.\n"
     "  xlo, xhi, ylo, yhi: the binned box.\n"
     "\n"
     "Returns: a list of (x, y, count) tuples, one per hexagon including empty ones, x and "
     "y being the hexagon's centre.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert."}, hexbin};

}  // namespace veltrano::py
