/*
 * Module-level functions, not tied to a Scene, for axis ticks and figure grid layout. nice_ticks
 * hands the range and tick limit to layout::nice_ticks and turns each tick into a (float, str)
 * tuple. solve_layout converts its arguments into a FigureSpec and calls layout::solve once: each
 * 9-tuple becomes a CellBands, while spans and the ratio lists are filled only when passed. The
 * solved layout is then wrapped as a Python Layout object.
 */
#include "python/bindings.hpp"
#include "python/layout_objects.hpp"
#include "python/result.hpp"

#include "layout/solve.hpp"
#include "layout/ticks.hpp"

namespace veltrano::py {

namespace {

// max_ticks falls back to 7, matching the default declared in nice_ticks_function.
PyObject* nice_ticks(const Args& args) {
  const double vmin = args.get<double>(0);
  const double vmax = args.get<double>(1);
  const uint64_t max_ticks = args.get<uint64_t>(2, 7);
  const auto ticks = layout::nice_ticks(vmin, vmax, max_ticks);
  return to_list(ticks, [](const layout::Tick& t) {
    const std::string& label = t.label;
    // The label's length is passed explicitly, so the whole std::string is decoded as UTF-8
    // without relying on a terminating NUL.
    return make_tuple({PyFloat_FromDouble(t.value),
                       PyUnicode_FromStringAndSize(label.data(),
                                                   static_cast<Py_ssize_t>(label.size()))});
  });
}

// Positional aggregate initialisation, so CellBands' member order must match the tuple order
// documented in solve_layout_function (title_h first, right_reserve_w ninth).
layout::CellBands cell_bands(const CellTuple& t) {
  return {t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]};
}

PyObject* solve_layout(const Args& args) {
  layout::FigureSpec params;
  params.width = args.get<double>(0);
  params.height = args.get<double>(1);
  params.nrows = args.get<uint64_t>(2);
  params.ncols = args.get<uint64_t>(3);
  // One CellBands per cell, in the order given, which the docstring defines as row-major.
  for (const CellTuple& t : args.get<std::vector<CellTuple>>(4)) params.cells.push_back(cell_bands(t));
  params.outer_margin = args.get<double>(5, 5.0);
  params.hspace = args.get<double>(6, 0.0);
  params.wspace = args.get<double>(7, 0.0);
  params.suptitle_h = args.get<double>(8, 0.0);
  params.legend_w = args.get<double>(9, 0.0);
  // spans is engaged only when the argument is passed. None leaves it empty, while an empty
  // sequence gives an engaged but empty vector.
  if (const auto spans = args.optional<std::vector<SpanTuple>>(10)) {
    params.spans.emplace();
    for (const SpanTuple& s : *spans) params.spans->push_back({s[0], s[1], s[2], s[3]});
  }
  // Ratio lists are moved in only when given; otherwise FigureSpec keeps whatever its own members
  // hold.
  if (auto ratios = args.optional<FloatList>(11)) params.width_ratios = std::move(ratios->values);
  if (auto ratios = args.optional<FloatList>(12)) params.height_ratios = std::move(ratios->values);
  return new_layout_object(layout::solve(params));
}

}  // namespace

const FunctionDef nice_ticks_function{
    {"nice_ticks",
     {{"vmin"}, {"vmax"}, {"max_ticks", "7"}},
     "Locate nice axis ticks for [vmin, vmax].\n"
     "\n"
     "Parameters:\n"
     "  vmin, vmax: the axis range.\n"
     "  max_ticks: the largest number of ticks wanted.\n"
     "\n"
     "Returns: a list of (value, label) pairs, values increasing.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert."},
    nice_ticks};

// The defaults shown here (5.0 margin, zero gaps and bands, None for spans and ratios) must stay
// in step with the fallbacks in solve_layout.
const FunctionDef solve_layout_function{
    {"solve_layout",
     {{"width"},
      {"height"},
      {"nrows"},
      {"ncols"},
      {"cells"},
      {"outer_margin", "5.0"},
      {"hspace", "0.0"},
      {"wspace", "0.0"},
      {"suptitle_h", "0.0"},
      {"legend_w", "0.0"},
      {"spans", "None"},
      {"width_ratios", "None"},
      {"height_ratios", "None"}},
     "Solve the figure's grid layout in one pass.\n"
     "\n"
     "Parameters:\n"
     "  width, height: the figure size in points.\n"
     "  nrows, ncols: the grid shape.\n"
     "  cells: one 9-tuple of band sizes in points per axes, row-major: (title_h, xlabel_h, "
     "ylabel_w, x_tick_h, y_tick_w, cbar_w, cbar_h, left_reserve_w, right_reserve_w); "
     "cbar_h reserves a colorbar beneath the plot instead of the one beside it that cbar_w "
     "reserves.\n"
     "  outer_margin: the margin around the figure in points.\n"
     "  hspace, wspace: the gaps between rows and between columns in points.\n"
     "  suptitle_h: the height of a figure title band in points.\n"
     "  legend_w: the width of a figure legend band on the right in points.\n"
     "  spans: None, or one (row, col, rowspan, colspan) per axes.\n"
     "  width_ratios, height_ratios: None, or relative column widths and row heights.\n"
     "\n"
     "Returns: a Layout with every reserved rectangle.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert; ValueError "
     "for a cell tuple without nine entries or a span tuple without four."},
    solve_layout};

}  // namespace veltrano::py
