#pragma once

// Every registered module function and Scene method, defined in one bind_*.cpp per area.
// The registration order lives in module.cpp and scene_object.cpp.

#include "python/definitions.hpp"

namespace veltrano::py {

// Module functions
extern const FunctionDef set_sans_serif_function;
extern const FunctionDef get_sans_serif_function;
extern const FunctionDef set_mathtext_fontset_function;
extern const FunctionDef get_mathtext_fontset_function;
extern const FunctionDef resolved_font_name_function;
extern const FunctionDef resolved_font_variants_function;
extern const FunctionDef body_font_bytes_function;

// Scene methods
extern const SceneMethodDef add_path_method;
extern const SceneMethodDef add_band_xform_method;
extern const SceneMethodDef add_line_xform_method;
extern const SceneMethodDef add_markers_xform_method;
extern const SceneMethodDef add_markers_xform_colored_method;
extern const SceneMethodDef begin_group_method;
extern const SceneMethodDef end_group_method;

}  // namespace veltrano::py
