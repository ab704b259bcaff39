/*
 * Binds the colour library to Python: mapping values through a lookup table, built-in colormaps
 * and palettes, conversions between sRGB and other colour spaces, and colour-vision checks. Each
 * handler converts its arguments by position through Args, calls the matching color routine and
 * wraps the result as a Python object. map_colors alone releases the interpreter lock, for the
 * mapping, and then fills its result list on the thread pool. Colours leave as tuples of ints or
 * floats built by the helpers at the top. Each FunctionDef pairs a Python name, its argument names
 * with textual defaults and a docstring with its handler.
 */
#include "python/bindings.hpp"

#include "python/boundary.hpp"
#include "python/result.hpp"

#include "color/cvd.hpp"
#include "color/interp.hpp"
#include "color/mapper.hpp"
#include "color/registry.hpp"

#include "parallel/pool.hpp"

#include <array>
#include <vector>

namespace veltrano::py {

namespace {

// Builds a new list of (r, g, b) int tuples, one per colour in order. PyList_SET_ITEM hands each
// tuple's reference to the fresh list's empty slot, and release passes the list's own reference to
// the caller.
PyObject* rgb_list(std::span<const color::Rgb> colors) {
  PyRef list = check(PyList_New(static_cast<Py_ssize_t>(colors.size())));
  for (size_t i = 0; i < colors.size(); ++i) {
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), to_int_tuple(colors[i]));
  }
  return list.release();
}

// An empty result, such as the lookup of an unregistered name, reaches Python as None; otherwise
// the colours become a list of tuples.
PyObject* optional_rgb_list(const auto& colors) {
  return colors ? rgb_list(*colors) : none();
}

// The list of (r, g, b, a) tuples of LUT entries (-1 for transparent black). There are at most
// 257 distinct colors: each tuple is built once and shared by every value using it. The list's
// slots are filled on the pool (the list is new and reachable from this call only); each piece
// counts the references it stores, and the counts are added once at the end.
PyObject* shared_color_tuples(std::span<const int16_t> entries, std::span<const uint8_t> lut) {
  // Slot 0 is transparent black for entry -1; slot s, from 1 to 256, is LUT entry s - 1.
  constexpr size_t kColors = 257;
  std::array<PyRef, kColors> tuples;
  for (size_t slot = 0; slot < kColors; ++slot) {
    std::array<uint8_t, 4> rgba{};
    if (slot > 0) {
      // For a 1024-byte LUT this test never fires, since slot 256 needs exactly 1024 bytes.
      if (lut.size() < 4 * slot) break;  // entries never reach past the LUT
      // Slot s copies bytes 4(s - 1) to 4(s - 1) + 3: slot 6 takes LUT bytes 20 to 23, the colour
      // of entry 5.
      std::copy_n(lut.begin() + 4 * (slot - 1), 4, rgba.begin());
    }
    tuples[slot] = PyRef{to_int_tuple(rgba)};
  }
  // Plain pointers for the workers to store; the owning references stay in tuples, so no reference
  // count changes while the pool runs.
  std::array<PyObject*, kColors> objects{};
  for (size_t slot = 0; slot < kColors; ++slot) objects[slot] = tuples[slot].get();

  PyRef list = check(PyList_New(static_cast<Py_ssize_t>(entries.size())));
  // Writes go straight into the new list's item array, so pool threads can fill disjoint slots
  // without a per-item API call.
  PyObject** items = reinterpret_cast<PyListObject*>(list.get())->ob_item;
  constexpr size_t kPiece = size_t{1} << 16;
  // One row of 257 counters per 65536-entry piece, rounded up: 100000 entries give 2 rows.
  // Separate rows keep any two threads from incrementing the same counter.
  std::vector<std::array<Py_ssize_t, kColors>> uses((entries.size() + kPiece - 1) / kPiece);
  parallel::for_ranges(entries.size(), kPiece, [&](size_t begin, size_t end) {
    // begin / kPiece picks this piece's row: the piece starting at 65536 uses row 1.
    auto& counts = uses[begin / kPiece];
    counts.fill(0);
    for (size_t i = begin; i < end; ++i) {
      // Shifting by one maps entry -1 to slot 0 and entry k to slot k + 1.
      const auto slot = static_cast<size_t>(entries[i] + 1);
      items[i] = objects[slot];
      ++counts[slot];
    }
  });
  // Back on the calling thread, each tuple's count is raised once by the total number of list
  // slots now pointing at it, summed over all pieces, so the list owns one reference per slot.
  // Slots with no uses are left alone.
  for (const auto& counts : uses) {
    for (size_t slot = 0; slot < kColors; ++slot) {
      if (counts[slot] != 0) Py_SET_REFCNT(objects[slot], Py_REFCNT(objects[slot]) + counts[slot]);
    }
  }
  return list.release();
}

// All five arguments are converted while the lock is held. Only the mapping runs without it; the
// tuples are then built from the same LUT bytes with the lock held again.
PyObject* map_colors(const Args& args) {
  const auto values = args.get<F64Snapshot>(0);
  const auto lut = args.get<ByteList>(1);
  const double vmin = args.get<double>(2);
  const double vmax = args.get<double>(3);
  const auto norm = args.get<std::string>(4);
  const auto entries = without_gil(
      [&] { return color::map_entries(values.data.values(), lut.bytes, vmin, vmax, norm); });
  return shared_color_tuples(entries, lut.bytes);
}

PyObject* colormap_table(const Args& args) {
  return optional_rgb_list(color::colormap_table(args.get<std::string>(0)));
}

// Each binding-level stop becomes a color::ColorStop with the same position and colour, in the
// same order. The space name is parsed before the table is built.
PyObject* colormap_table_from_stops(const Args& args) {
  const auto stops = args.get<std::vector<ColorStop>>(0);
  const auto space = color::parse_space(args.get<std::string>(1));
  std::vector<color::ColorStop> native(stops.size());
  std::transform(stops.begin(), stops.end(), native.begin(), [](const ColorStop& s) {
    return color::ColorStop{s.position, s.color};
  });
  return rgb_list(color::table_from_stops(native, space));
}

PyObject* categorical_palette(const Args& args) {
  return optional_rgb_list(color::categorical_palette(args.get<std::string>(0)));
}

// An absent category passes nullopt; a given one is passed as a view of the local string, which
// outlives the call.
PyObject* list_colormaps(const Args& args) {
  const auto category = args.optional<std::string>(0);
  return to_str_list(color::list_colormaps(category ? std::optional<std::string_view>(*category)
                                                    : std::nullopt));
}

PyObject* list_palettes(const Args&) { return to_str_list(color::list_palettes()); }

// The result is the LUT as raw bytes, four per entry: entry 3 occupies bytes 12 to 15.
PyObject* colormap_rgba_lut(const Args& args) {
  const auto table = args.get<std::vector<Rgb>>(0);
  const double alpha = args.get<double>(1);
  return to_bytes(color::rgba_lut(table, alpha));
}

// Byte color in, float triple out, and the reverse.
template <color::Triple (*Convert)(color::Rgb)>
PyObject* from_bytes(const Args& args) {
  // Convert is fixed at compile time by the FunctionDef that instantiates this template, so
  // srgb_to_oklab, srgb_to_lab and the other byte-to-float conversions share one body.
  return to_float_tuple(Convert(args.get<Rgb>(0)));
}

// The reverse direction: a float triple is read, and the chosen routine's Rgb result is returned
// as an int tuple.
template <color::Rgb (*Convert)(const color::Triple&)>
PyObject* to_rgb(const Args& args) {
  return to_int_tuple(Convert(args.get<Float3>(0)));
}

PyObject* cam16ucs_distance(const Args& args) {
  const auto a = args.get<Rgb>(0);
  const auto b = args.get<Rgb>(1);
  // Both colours are converted before the distance is computed, a at position 0 and b at 1.
  return to_float(color::cam16ucs_distance(a, b));
}

PyObject* simulate_cvd(const Args& args) {
  const auto rgb = args.get<Rgb>(0);
  // The kind string is parsed before the simulation runs; the docstring below lists the three
  // accepted names.
  const auto kind = color::parse_cvd_kind(args.get<std::string>(1));
  return to_int_tuple(color::simulate_cvd(rgb, kind));
}

PyObject* cvd_safety_ratio(const Args& args) {
  const auto table = args.get<std::vector<Rgb>>(0);
  // The table may have any length here; it is converted as a vector of Rgb before the kind is
  // parsed.
  const auto kind = color::parse_cvd_kind(args.get<std::string>(1));
  return to_float(color::cvd_safety_ratio(table, kind));
}

PyObject* perceptual_uniformity(const Args& args) {
  return to_float(color::perceptual_uniformity(args.get<std::vector<Rgb>>(0)));
}

}  // namespace

// The argument names follow the positions map_colors reads: values 0, lut 1, vmin 2, vmax 3, norm
// 4.
const FunctionDef map_colors_function{
    {"map_colors",
     {{"values"}, {"lut"}, {"vmin"}, {"vmax"}, {"norm"}},
     "Map every value through the norm onto an RGBA lookup table.\n"
     "\n"
     "Parameters:\n"
     "  values: a float64 buffer (such as a NumPy array) or a sequence of floats.\n"
     "  lut: a 1024-byte RGBA lookup table (as colormap_rgba_lut returns).\n"
     "  vmin, vmax: the values mapped to the first and last entry.\n"
     "  norm: the value scale: \"linear\", \"log\", \"symlog\", \"symlog:<threshold>\" or "
     "\"logit\"; "
     "any other name is linear.\n"
     "\n"
     "Returns: a list of (r, g, b, a) tuples of ints 0-255, one per value.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert."}, map_colors};

const FunctionDef colormap_table_function{
    {"colormap_table",
     {{"name"}},
     "A built-in colormap's exact 256-entry RGB table.\n"
     "\n"
     "Parameters:\n"
     "  name: the colormap name; a \"_r\" suffix reverses the table.\n"
     "\n"
     "Returns: a list of 256 (r, g, b) tuples of ints 0-255, or None when the name is not "
     "registered.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert."},
    colormap_table};

const FunctionDef colormap_table_from_stops_function{
    {"colormap_table_from_stops",
     {{"stops"}, {"space"}},
     "Build a 256-entry RGB table from colour stops.\n"
     "\n"
     "Parameters:\n"
     "  stops: a non-empty sequence of (position, (r, g, b)) with positions from 0.0 to 1.0 "
     "and ints 0-255.\n"
     "  space: the interpolation space: \"oklab\", \"lab\", \"linear\" or \"srgb\"; any other name "
     "is oklab.\n"
     "\n"
     "Returns: a list of 256 (r, g, b) tuples.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert."},
    colormap_table_from_stops};

const FunctionDef categorical_palette_function{
    {"categorical_palette",
     {{"name"}},
     "A built-in categorical palette's colours.\n"
     "\n"
     "Parameters:\n"
     "  name: the palette name (see list_palettes).\n"
     "\n"
     "Returns: a list of (r, g, b) tuples of ints 0-255, or None when the name is not "
     "registered.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert."},
    categorical_palette};

// The textual default "None" pairs with args.optional in list_colormaps, where an absent category
// lists every colormap.
const FunctionDef list_colormaps_function{
    {"list_colormaps",
     {{"category", "None"}},
     "Names of the built-in continuous colormaps.\n"
     "\n"
     "Parameters:\n"
     "  category: None for all, or \"sequential\", \"diverging\", \"cyclic\", "
     "\"perceptually_uniform\" or \"miscellaneous\"; an unknown category gives an empty list.\n"
     "\n"
     "Returns: a list of names.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert."},
    list_colormaps};

// An empty argument list, matching a handler that reads nothing from Args.
const FunctionDef list_palettes_function{
    {"list_palettes", {}, 
     "Names of the built-in categorical palettes.\n"
     "\n"
     "Returns: a list of names.\n"
     "\n"
     "Raises: nothing."}, list_palettes};

// table is read at position 0 and alpha at 1, the order named here.
const FunctionDef colormap_rgba_lut_function{
    {"colormap_rgba_lut",
     {{"table"}, {"alpha"}},
     "A draw-ready RGBA lookup table from a 256-entry RGB table, every entry with the same "
     "alpha.\n"
     "\n"
     "Parameters:\n"
     "  table: 256 (r, g, b) tuples of ints 0-255.\n"
     "  alpha: the opacity, 0.0 to 1.0.\n"
     "\n"
     "Returns: 1024 bytes: entry i at bytes 4i to 4i + 3 as r, g, b, a.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert; ValueError "
     "when table does not have exactly 256 entries."},
    colormap_rgba_lut};

// Each conversion below binds one color routine into from_bytes or to_rgb, and takes its Raises
// text from the shared VELTRANO_DOC_RAISES_BAD_TRIPLE.
const FunctionDef srgb_to_oklab_function{
    {"srgb_to_oklab", {{"rgb"}}, 
     "Oklab of an sRGB colour.\n"
     "\n"
     "Parameters:\n"
     "  rgb: an (r, g, b) tuple of ints 0-255, sRGB-encoded.\n"
     "\n"
     "Returns: (L, a, b) floats: L from 0 to 1, a and b roughly -0.4 to 0.4.\n"
     "\n"
     VELTRANO_DOC_RAISES_BAD_TRIPLE},
    from_bytes<color::srgb_to_oklab>};

const FunctionDef oklab_to_srgb_function{
    {"oklab_to_srgb", {{"lab"}}, 
     "sRGB of an Oklab colour.\n"
     "\n"
     "Parameters:\n"
     "  lab: an (L, a, b) tuple of floats.\n"
     "\n"
     "Returns: an (r, g, b) tuple of ints 0-255; out-of-gamut colours are clipped per "
     "channel.\n"
     "\n"
     VELTRANO_DOC_RAISES_BAD_TRIPLE},
    to_rgb<color::oklab_to_srgb>};

const FunctionDef srgb_to_oklch_function{
    {"srgb_to_oklch", {{"rgb"}}, 
     "Oklch of an sRGB colour.\n"
     "\n"
     "Parameters:\n"
     "  rgb: an (r, g, b) tuple of ints 0-255, sRGB-encoded.\n"
     "\n"
     "Returns: (L, C, h) floats: L from 0 to 1, chroma C >= 0, hue h in degrees.\n"
     "\n"
     VELTRANO_DOC_RAISES_BAD_TRIPLE},
    from_bytes<color::srgb_to_oklch>};

const FunctionDef oklch_to_srgb_function{
    {"oklch_to_srgb", {{"lch"}}, 
     "sRGB of an Oklch colour.\n"
     "\n"
     "Parameters:\n"
     "  lch: an (L, C, h) tuple of floats, h in degrees.\n"
     "\n"
     "Returns: an (r, g, b) tuple of ints 0-255; out-of-gamut colours are clipped per "
     "channel.\n"
     "\n"
     VELTRANO_DOC_RAISES_BAD_TRIPLE}, to_rgb<color::oklch_to_srgb>};

const FunctionDef srgb_to_lab_function{
    {"srgb_to_lab", {{"rgb"}}, 
     "CIELAB (D65) of an sRGB colour.\n"
     "\n"
     "Parameters:\n"
     "  rgb: an (r, g, b) tuple of ints 0-255, sRGB-encoded.\n"
     "\n"
     "Returns: (L*, a*, b*) floats, L* from 0 to 100.\n"
     "\n"
     VELTRANO_DOC_RAISES_BAD_TRIPLE},
    from_bytes<color::srgb_to_lab>};

const FunctionDef lab_to_srgb_function{
    {"lab_to_srgb", {{"lab"}}, 
     "sRGB of a CIELAB (D65) colour.\n"
     "\n"
     "Parameters:\n"
     "  lab: an (L*, a*, b*) tuple of floats.\n"
     "\n"
     "Returns: an (r, g, b) tuple of ints 0-255; out-of-gamut colours are clipped per "
     "channel.\n"
     "\n"
     VELTRANO_DOC_RAISES_BAD_TRIPLE}, to_rgb<color::lab_to_srgb>};

const FunctionDef srgb_to_xyz_function{
    {"srgb_to_xyz", {{"rgb"}}, 
     "CIE 1931 XYZ (D65) of an sRGB colour.\n"
     "\n"
     "Parameters:\n"
     "  rgb: an (r, g, b) tuple of ints 0-255, sRGB-encoded.\n"
     "\n"
     "Returns: (X, Y, Z) floats, Y from 0 to 1.\n"
     "\n"
     VELTRANO_DOC_RAISES_BAD_TRIPLE},
    from_bytes<color::srgb_to_xyz>};

const FunctionDef xyz_to_srgb_function{
    {"xyz_to_srgb", {{"xyz"}}, 
     "sRGB of a CIE 1931 XYZ (D65) colour.\n"
     "\n"
     "Parameters:\n"
     "  xyz: an (X, Y, Z) tuple of floats, Y from 0 to 1.\n"
     "\n"
     "Returns: an (r, g, b) tuple of ints 0-255; out-of-gamut colours are clipped per "
     "channel.\n"
     "\n"
     VELTRANO_DOC_RAISES_BAD_TRIPLE}, to_rgb<color::xyz_to_srgb>};

const FunctionDef srgb_to_linear_function{
    {"srgb_to_linear", {{"rgb"}}, 
     "Linear-light components of an sRGB colour.\n"
     "\n"
     "Parameters:\n"
     "  rgb: an (r, g, b) tuple of ints 0-255, sRGB-encoded.\n"
     "\n"
     "Returns: (r, g, b) floats from 0 to 1.\n"
     "\n"
     VELTRANO_DOC_RAISES_BAD_TRIPLE},
    from_bytes<color::srgb_to_linear>};

const FunctionDef linear_to_srgb_function{
    {"linear_to_srgb", {{"rgb"}}, 
     "sRGB encoding of linear-light components.\n"
     "\n"
     "Parameters:\n"
     "  rgb: an (r, g, b) tuple of floats from 0 to 1.\n"
     "\n"
     "Returns: an (r, g, b) tuple of ints 0-255; out-of-gamut colours are clipped per "
     "channel.\n"
     "\n"
     VELTRANO_DOC_RAISES_BAD_TRIPLE},
    to_rgb<color::linear_to_srgb>};

const FunctionDef srgb_to_cam16ucs_function{
    {"srgb_to_cam16ucs",
     {{"rgb"}},
     "CAM16-UCS of an sRGB colour under fixed viewing conditions (D65 white, adapting "
     "luminance 40 cd/m2, background Y 20, average surround).\n"
     "\n"
     "Parameters:\n"
     "  rgb: an (r, g, b) tuple of ints 0-255, sRGB-encoded.\n"
     "\n"
     "Returns: (J', M', h) floats, h in degrees.\n"
     "\n"
     VELTRANO_DOC_RAISES_BAD_TRIPLE},
    from_bytes<color::srgb_to_cam16ucs>};

const FunctionDef cam16ucs_to_srgb_function{
    {"cam16ucs_to_srgb", {{"ucs"}}, 
     "sRGB of a CAM16-UCS colour.\n"
     "\n"
     "Parameters:\n"
     "  ucs: a (J', M', h) tuple of floats, h in degrees.\n"
     "\n"
     "Returns: an (r, g, b) tuple of ints 0-255; out-of-gamut colours are clipped per "
     "channel.\n"
     "\n"
     VELTRANO_DOC_RAISES_BAD_TRIPLE},
    to_rgb<color::cam16ucs_to_srgb>};

// Two Rgb arguments, read at positions 0 and 1 in the order named here.
const FunctionDef cam16ucs_distance_function{
    {"cam16ucs_distance", {{"a"}, {"b"}}, 
     "Perceptual distance between two sRGB colours, in CAM16-UCS.\n"
     "\n"
     "Parameters:\n"
     "  a, b: (r, g, b) tuples of ints 0-255.\n"
     "\n"
     "Returns: the distance as a float (0.0 for equal colours).\n"
     "\n"
     VELTRANO_DOC_RAISES_BAD_TRIPLE},
    cam16ucs_distance};

const FunctionDef simulate_cvd_function{
    {"simulate_cvd",
     {{"rgb"}, {"kind"}},
     "The colour as seen with a colour-vision deficiency (Machado, Oliveira and Fernandes "
     "2009).\n"
     "\n"
     "Parameters:\n"
     "  rgb: an (r, g, b) tuple of ints 0-255, sRGB-encoded.\n"
     "  kind: \"protanopia\", \"deuteranopia\" or \"tritanopia\", case-sensitive.\n"
     "\n"
     "Returns: an (r, g, b) tuple of ints 0-255.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert; ValueError "
     "for an unknown kind."},
    simulate_cvd};

// table is read at position 0 and kind at 1, matching cvd_safety_ratio.
const FunctionDef cvd_safety_ratio_function{
    {"cvd_safety_ratio",
     {{"table"}, {"kind"}},
     "Worst-case distinguishability of a colormap table under a colour-vision deficiency.\n"
     "\n"
     "Parameters:\n"
     "  table: a sequence of (r, g, b) tuples of ints 0-255, such as colormap_table returns.\n"
     "  kind: \"protanopia\", \"deuteranopia\" or \"tritanopia\", case-sensitive.\n"
     "\n"
     "Returns: a float: 1.0 when unaffected, near 0.0 when some pair becomes "
     "indistinguishable.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert; ValueError "
     "for an unknown kind."},
    cvd_safety_ratio};

const FunctionDef perceptual_uniformity_function{
    {"perceptual_uniformity",
     {{"table"}},
     "Roughness of a colormap table's steps in CAM16-UCS.\n"
     "\n"
     "Parameters:\n"
     "  table: a sequence of (r, g, b) tuples of ints 0-255.\n"
     "\n"
     "Returns: a float: 0.0 when every step looks equally large.\n"
     "\n"
     "Raises: TypeError or OverflowError for an argument that does not convert."},
    perceptual_uniformity};

}  // namespace veltrano::py
