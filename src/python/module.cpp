/*
 * Defines the _veltrano_core extension module with multi-phase initialisation: PyInit returns only
 * the definition, and exec_module fills each new module object. exec_module takes the four classes
 * from the calling interpreter's state. It then builds one function object for each entry of
 * module_functions, with the module's name. Every class and function goes through add_exported,
 * which sets it as an attribute and lists it in __all__. The classes live in per-interpreter
 * state, so the module declares multiple-interpreter support wherever the Python headers define
 * that slot.
 */
#include "python/bindings.hpp"
#include "python/call.hpp"
#include "python/interpreter_state.hpp"

#include <utility>

namespace veltrano::py {

namespace {

// Adds `value` as `name` and appends the name to __all__ (created on first use).
int add_exported(PyObject* module, const char* name, PyObject* value) {
  // Any failure to read __all__, not just a missing attribute, is cleared, and a fresh list takes
  // its place.
  PyObject* all = PyObject_GetAttrString(module, "__all__");
  if (all == nullptr) {
    PyErr_Clear();
    all = PyList_New(0);
    // PyModule_AddObjectRef does not steal. Our reference to the new list is released here on
    // failure, and by all_ref otherwise.
    if (all == nullptr || PyModule_AddObjectRef(module, "__all__", all) < 0) {
      Py_XDECREF(all);
      return -1;
    }
  }
  PyRef all_ref{all};
  PyRef name_obj{PyUnicode_FromString(name)};
  // The name enters __all__ before the attribute is set.
  if (!name_obj || PyList_Append(all, name_obj.get()) < 0) return -1;
  // The module takes its own reference, so the caller keeps `value` and still owns its reference.
  return PyModule_AddObjectRef(module, name, value);
}

// The table is static because each function object keeps a pointer to its PyMethodDef. The
// null-named entry ends the loop in exec_module.
PyMethodDef* module_functions() {
  // The order of this table is part of the module's interface.
  static PyMethodDef functions[] = {
      function_entry<nice_ticks_function>(),
      function_entry<cube_screen_bbox_function>(),
      function_entry<project3d_function>(),
      function_entry<solve_layout_function>(),
      function_entry<data_range_function>(),
      function_entry<positive_range_function>(),
      function_entry<paired_range_function>(),
      function_entry<offset_range_function>(),
      function_entry<histogram_function>(),
      function_entry<map_colors_function>(),
      function_entry<scenes_to_gif_function>(),
      function_entry<scenes_to_apng_function>(),
      function_entry<set_sans_serif_function>(),
      function_entry<get_sans_serif_function>(),
      function_entry<set_mathtext_fontset_function>(),
      function_entry<get_mathtext_fontset_function>(),
      function_entry<resolved_font_name_function>(),
      function_entry<resolved_font_variants_function>(),
      function_entry<body_font_bytes_function>(),
      function_entry<contour_lines_function>(),
      function_entry<contourf_image_function>(),
      function_entry<hist2d_function>(),
      function_entry<gaussian_kde_function>(),
      function_entry<hexbin_function>(),
      function_entry<colormap_table_function>(),
      function_entry<colormap_table_from_stops_function>(),
      function_entry<categorical_palette_function>(),
      function_entry<list_colormaps_function>(),
      function_entry<list_palettes_function>(),
      function_entry<colormap_rgba_lut_function>(),
      function_entry<srgb_to_oklab_function>(),
      function_entry<oklab_to_srgb_function>(),
      function_entry<srgb_to_oklch_function>(),
      function_entry<oklch_to_srgb_function>(),
      function_entry<srgb_to_lab_function>(),
      function_entry<lab_to_srgb_function>(),
      function_entry<srgb_to_xyz_function>(),
      function_entry<xyz_to_srgb_function>(),
      function_entry<srgb_to_linear_function>(),
      function_entry<linear_to_srgb_function>(),
      function_entry<srgb_to_cam16ucs_function>(),
      function_entry<cam16ucs_to_srgb_function>(),
      function_entry<cam16ucs_distance_function>(),
      function_entry<simulate_cvd_function>(),
      function_entry<cvd_safety_ratio_function>(),
      function_entry<perceptual_uniformity_function>(),
      {nullptr, nullptr, 0, nullptr},
  };
  return functions;
}

int exec_module(PyObject* module) {
  // An exec slot gets whatever object module creation produced, and attributes are added only to a
  // real module.
  if (!PyModule_Check(module)) {
    PyErr_SetString(PyExc_TypeError, "expected a module");
    return -1;
  }
  // This call builds the state on first use, so importing the module is what creates the classes
  // in an interpreter.
  const InterpreterState* state = find_interpreter_state();
  if (state == nullptr) return -1;
  const std::pair<const char*, PyTypeObject*> classes[] = {
      {"Scene", state->scene_type},
      {"Rect", state->rect_type},
      {"AxesLayout", state->axes_layout_type},
      {"Layout", state->layout_type},
  };
  for (const auto& [name, type] : classes) {
    if (add_exported(module, name, reinterpret_cast<PyObject*>(type)) < 0) return -1;
  }

  // The module name becomes each function's __module__.
  PyRef module_name{PyModule_GetNameObject(module)};
  if (!module_name) return -1;
  for (PyMethodDef* def = module_functions(); def->ml_name != nullptr; ++def) {
    // A NULL self and a NULL class make plain module-level functions, not bound methods.
    PyRef function{PyCMethod_New(def, nullptr, module_name.get(), nullptr)};
    if (!function || add_exported(module, def->ml_name, function.get()) < 0) return -1;
  }
  return 0;
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_module)},
#ifdef Py_mod_multiple_interpreters
    // Python objects are kept per interpreter; running under a per-interpreter lock is not claimed.
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_SUPPORTED},
#endif
    {0, nullptr},
};

// m_size is 0, so the module object carries no per-module state. Everything kept between calls
// lives in InterpreterState.
PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_veltrano_core", "", 0, nullptr, module_slots,
    nullptr, nullptr, nullptr,
};

}  // namespace

}  // namespace veltrano::py

// Default visibility exports this symbol even when the build hides the others. Python finds the
// function by the name PyInit_ plus the module name.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit__veltrano_core() {
  return PyModuleDef_Init(&veltrano::py::module_def);
}
