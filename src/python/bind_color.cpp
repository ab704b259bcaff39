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

PyObject* rgb_list(std::span<const color::Rgb> colors) {
  PyRef list = check(PyList_New(static_cast<Py_ssize_t>(colors.size())));
  for (size_t i = 0; i < colors.size(); ++i) {
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), to_int_tuple(colors[i]));
  }
  return list.release();
}

PyObject* optional_rgb_list(const auto& colors) {
  return colors ? rgb_list(*colors) : none();
}

// The list of (r, g, b, a) tuples of LUT entries (-1 for transparent black). There are at most
// 257 distinct colors: each tuple is built once and shared by every value using it. The list's
// slots are filled on the pool (the list is new and reachable from this call only); each piece
// counts the references it stores, and the counts are added once at the end.
PyObject* shared_color_tuples(std::span<const int16_t> entries, std::span<const uint8_t> lut) {
  constexpr size_t kColors = 257;
  std::array<PyRef, kColors> tuples;
  for (size_t slot = 0; slot < kColors; ++slot) {
    std::array<uint8_t, 4> rgba{};
    if (slot > 0) {
      if (lut.size() < 4 * slot) break;  // entries never reach past the LUT
      std::copy_n(lut.begin() + 4 * (slot - 1), 4, rgba.begin());
    }
    tuples[slot] = PyRef{to_int_tuple(rgba)};
  }
  std::array<PyObject*, kColors> objects{};
  for (size_t slot = 0; slot < kColors; ++slot) objects[slot] = tuples[slot].get();

  PyRef list = check(PyList_New(static_cast<Py_ssize_t>(entries.size())));
  PyObject** items = reinterpret_cast<PyListObject*>(list.get())->ob_item;
  constexpr size_t kPiece = size_t{1} << 16;
  std::vector<std::array<Py_ssize_t, kColors>> uses((entries.size() + kPiece - 1) / kPiece);
  parallel::for_ranges(entries.size(), kPiece, [&](size_t begin, size_t end) {
    auto& counts = uses[begin / kPiece];
    counts.fill(0);
    for (size_t i = begin; i < end; ++i) {
      const auto slot = static_cast<size_t>(entries[i] + 1);
      items[i] = objects[slot];
      ++counts[slot];
    }
  });
  for (const auto& counts : uses) {
    for (size_t slot = 0; slot < kColors; ++slot) {
      if (counts[slot] != 0) Py_SET_REFCNT(objects[slot], Py_REFCNT(objects[slot]) + counts[slot]);
    }
  }
  return list.release();
}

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

PyObject* list_colormaps(const Args& args) {
  const auto category = args.optional<std::string>(0);
  return to_str_list(color::list_colormaps(category ? std::optional<std::string_view>(*category)
                                                    : std::nullopt));
}

PyObject* list_palettes(const Args&) { return to_str_list(color::list_palettes()); }

PyObject* colormap_rgba_lut(const Args& args) {
  const auto table = args.get<std::vector<Rgb>>(0);
  const double alpha = args.get<double>(1);
  return to_bytes(color::rgba_lut(table, alpha));
}

// Byte color in, float triple out, and the reverse.
template <color::Triple (*Convert)(color::Rgb)>
PyObject* from_bytes(const Args& args) {
  return to_float_tuple(Convert(args.get<Rgb>(0)));
}

template <color::Rgb (*Convert)(const color::Triple&)>
PyObject* to_rgb(const Args& args) {
  return to_int_tuple(Convert(args.get<Float3>(0)));
}

PyObject* cam16ucs_distance(const Args& args) {
  const auto a = args.get<Rgb>(0);
  const auto b = args.get<Rgb>(1);
  return to_float(color::cam16ucs_distance(a, b));
}

PyObject* simulate_cvd(const Args& args) {
  const auto rgb = args.get<Rgb>(0);
  const auto kind = color::parse_cvd_kind(args.get<std::string>(1));
  return to_int_tuple(color::simulate_cvd(rgb, kind));
}

PyObject* cvd_safety_ratio(const Args& args) {
  const auto table = args.get<std::vector<Rgb>>(0);
  const auto kind = color::parse_cvd_kind(args.get<std::string>(1));
  return to_float(color::cvd_safety_ratio(table, kind));
}

PyObject* perceptual_uniformity(const Args& args) {
  return to_float(color::perceptual_uniformity(args.get<std::vector<Rgb>>(0)));
}

}  // namespace

const FunctionDef map_colors_function{
    {"map_colors",
     {{"values"}, {"lut"}, {"vmin"}, {"vmax"}, {"norm"}},
     "Map every value through the norm onto an RGBA lookup table, as (r, g, b, a) tuples."}, map_colors};

const FunctionDef colormap_table_function{
    {"colormap_table",
     {{"name"}},
     "A built-in colormap's exact 256-entry RGB table (`_r` suffix reverses it)."},
    colormap_table};

const FunctionDef colormap_table_from_stops_function{
    {"colormap_table_from_stops",
     {{"stops"}, {"space"}},
     "A 256-entry RGB table from (position, (r, g, b)) stops interpolated in `space`: \"oklab\" "
     "(default/unrecognized), \"lab\", \"linear\" or \"srgb\"."},
    colormap_table_from_stops};

const FunctionDef categorical_palette_function{
    {"categorical_palette",
     {{"name"}},
     "A built-in categorical/qualitative palette's colors by name (`None` if unregistered)."},
    categorical_palette};

const FunctionDef list_colormaps_function{
    {"list_colormaps",
     {{"category", "None"}},
     "Names of built-in continuous colormaps, optionally filtered to one category "
     "(\"sequential\", \"diverging\", \"cyclic\", \"perceptually_uniform\", \"miscellaneous\")."},
    list_colormaps};

const FunctionDef list_palettes_function{
    {"list_palettes", {}, "Names of built-in categorical/qualitative palettes."}, list_palettes};

const FunctionDef colormap_rgba_lut_function{
    {"colormap_rgba_lut",
     {{"table"}, {"alpha"}},
     "A draw-ready 1024-byte RGBA lookup table from a 256-entry RGB table, every entry with the "
     "same alpha."},
    colormap_rgba_lut};

const FunctionDef srgb_to_oklab_function{
    {"srgb_to_oklab", {{"rgb"}}, "Oklab of an sRGB color: L in [0, 1], a/b roughly [-0.4, 0.4]."},
    from_bytes<color::srgb_to_oklab>};

const FunctionDef oklab_to_srgb_function{
    {"oklab_to_srgb", {{"lab"}}, "sRGB bytes of an Oklab color; out-of-gamut input is clipped "
                                 "per channel."},
    to_rgb<color::oklab_to_srgb>};

const FunctionDef srgb_to_oklch_function{
    {"srgb_to_oklch", {{"rgb"}}, "Oklch of an sRGB color: L in [0, 1], chroma >= 0, hue in "
                                 "degrees."},
    from_bytes<color::srgb_to_oklch>};

const FunctionDef oklch_to_srgb_function{
    {"oklch_to_srgb", {{"lch"}}, "sRGB bytes of an Oklch color."}, to_rgb<color::oklch_to_srgb>};

const FunctionDef srgb_to_lab_function{
    {"srgb_to_lab", {{"rgb"}}, "CIELAB (D65) of an sRGB color, L* in [0, 100]."},
    from_bytes<color::srgb_to_lab>};

const FunctionDef lab_to_srgb_function{
    {"lab_to_srgb", {{"lab"}}, "sRGB bytes of a CIELAB (D65) color."}, to_rgb<color::lab_to_srgb>};

const FunctionDef srgb_to_xyz_function{
    {"srgb_to_xyz", {{"rgb"}}, "CIE 1931 XYZ (D65) of an sRGB color, Y in [0, 1]."},
    from_bytes<color::srgb_to_xyz>};

const FunctionDef xyz_to_srgb_function{
    {"xyz_to_srgb", {{"xyz"}}, "sRGB bytes of an XYZ (D65) color."}, to_rgb<color::xyz_to_srgb>};

const FunctionDef srgb_to_linear_function{
    {"srgb_to_linear", {{"rgb"}}, "Encoded sRGB to linear light, each channel in [0, 1]."},
    from_bytes<color::srgb_to_linear>};

const FunctionDef linear_to_srgb_function{
    {"linear_to_srgb", {{"rgb"}}, "Linear light to encoded sRGB bytes."},
    to_rgb<color::linear_to_srgb>};

const FunctionDef srgb_to_cam16ucs_function{
    {"srgb_to_cam16ucs",
     {{"rgb"}},
     "CAM16-UCS (J', M', h in degrees) of an sRGB color under veltrano's fixed viewing "
     "conditions (see veltrano_color::colorspace: D65, L_A = 40 cd/m2, Y_b = 20, average "
     "surround)."},
    from_bytes<color::srgb_to_cam16ucs>};

const FunctionDef cam16ucs_to_srgb_function{
    {"cam16ucs_to_srgb", {{"ucs"}}, "sRGB bytes of a CAM16-UCS color in (J', M', h) form."},
    to_rgb<color::cam16ucs_to_srgb>};

const FunctionDef cam16ucs_distance_function{
    {"cam16ucs_distance", {{"a"}, {"b"}}, "Perceptual (CAM16-UCS) distance between two sRGB "
                                          "colors."},
    cam16ucs_distance};

const FunctionDef simulate_cvd_function{
    {"simulate_cvd",
     {{"rgb"}, {"kind"}},
     "The color as seen with a color-vision deficiency (\"protanopia\", \"deuteranopia\" or "
     "\"tritanopia\"; Machado/Oliveira/Fernandes 2009 model)."},
    simulate_cvd};

const FunctionDef cvd_safety_ratio_function{
    {"cvd_safety_ratio",
     {{"table"}, {"kind"}},
     "Worst-case distinguishability of a colormap table under a CVD kind: 1.0 unaffected, near "
     "0.0 some pair becomes indistinguishable. Takes the table itself, so it works for any "
     "colormap."},
    cvd_safety_ratio};

const FunctionDef perceptual_uniformity_function{
    {"perceptual_uniformity",
     {{"table"}},
     "Roughness of a colormap table's CAM16-UCS steps: 0.0 means every step looks equally "
     "large."},
    perceptual_uniformity};

}  // namespace veltrano::py
