/*
 * Declares the definition object of every module function and Scene method, so that the method
 * tables can be built from them elsewhere. Each object pairs a Signature with a body, and call.hpp
 * takes these objects by reference as template arguments, which needs namespace-scope objects with
 * linkage. The extern declarations supply that linkage: a const namespace-scope variable would
 * otherwise have internal linkage. For this reason each bind_*.cpp includes this header before
 * defining its objects, as bind_xform.cpp does.
 */
#pragma once

// Every registered module function and Scene method, defined in one bind_*.cpp per area.
// The registration order lives in module.cpp and scene_object.cpp.

#include "python/definitions.hpp"

namespace veltrano::py {

// Module functions
extern const FunctionDef nice_ticks_function;
// Module functions run through call_function with no receiver, so their bodies receive only the
// matched Args.
extern const FunctionDef cube_screen_bbox_function;
extern const FunctionDef project3d_function;
extern const FunctionDef solve_layout_function;
extern const FunctionDef data_range_function;
extern const FunctionDef positive_range_function;
extern const FunctionDef paired_range_function;
extern const FunctionDef offset_range_function;
extern const FunctionDef histogram_function;
extern const FunctionDef set_sans_serif_function;
extern const FunctionDef get_sans_serif_function;
extern const FunctionDef set_mathtext_fontset_function;
extern const FunctionDef get_mathtext_fontset_function;
extern const FunctionDef resolved_font_name_function;
extern const FunctionDef resolved_font_variants_function;
extern const FunctionDef body_font_bytes_function;
extern const FunctionDef contour_lines_function;
extern const FunctionDef contourf_image_function;
extern const FunctionDef hist2d_function;
extern const FunctionDef gaussian_kde_function;
extern const FunctionDef hexbin_function;
extern const FunctionDef map_colors_function;
extern const FunctionDef scenes_to_gif_function;
extern const FunctionDef scenes_to_apng_function;
extern const FunctionDef colormap_table_function;
extern const FunctionDef colormap_table_from_stops_function;
extern const FunctionDef categorical_palette_function;
extern const FunctionDef list_colormaps_function;
extern const FunctionDef list_palettes_function;
extern const FunctionDef colormap_rgba_lut_function;
extern const FunctionDef srgb_to_oklab_function;
extern const FunctionDef oklab_to_srgb_function;
extern const FunctionDef srgb_to_oklch_function;
extern const FunctionDef oklch_to_srgb_function;
extern const FunctionDef srgb_to_lab_function;
extern const FunctionDef lab_to_srgb_function;
extern const FunctionDef srgb_to_xyz_function;
extern const FunctionDef xyz_to_srgb_function;
extern const FunctionDef srgb_to_linear_function;
extern const FunctionDef linear_to_srgb_function;
extern const FunctionDef srgb_to_cam16ucs_function;
extern const FunctionDef cam16ucs_to_srgb_function;
extern const FunctionDef cam16ucs_distance_function;
extern const FunctionDef simulate_cvd_function;
extern const FunctionDef cvd_safety_ratio_function;
extern const FunctionDef perceptual_uniformity_function;

// Scene methods
extern const SceneMethodDef add_path_method;
// Defined in bind_xform.cpp with bodies that take the Scene and the matched Args and return None.
extern const SceneMethodDef add_band_xform_method;
extern const SceneMethodDef add_line_xform_method;
extern const SceneMethodDef add_markers_xform_method;
extern const SceneMethodDef add_markers_xform_colored_method;
extern const SceneMethodDef add_colormapped_image_method;
extern const SceneMethodDef add_image_method;
extern const SceneMethodDef add_text_method;
extern const SceneMethodDef add_math_method;
extern const SceneMethodDef measure_math_method;
extern const SceneMethodDef missing_glyphs_method;
extern const SceneMethodDef math_unknown_commands_method;
extern const SceneMethodDef begin_group_method;
extern const SceneMethodDef end_group_method;
extern const SceneMethodDef measure_text_method;
extern const SceneMethodDef font_vmetrics_method;
extern const SceneMethodDef text_decorations_method;
// Scene methods, unlike module functions, go through call_scene_method, which checks the receiver
// and borrows the scene shared or exclusive as the definition asks.
extern const SceneMethodDef to_pdf_method;
extern const SceneMethodDef to_png_method;
extern const SceneMethodDef to_svg_method;

}  // namespace veltrano::py
