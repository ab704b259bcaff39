#pragma once

#include "python/pyref.hpp"

#include "layout/solve.hpp"

namespace veltrano::py {

// New read-only result classes of solve_layout for the calling interpreter; NULL with the error
// set if that failed. They have no constructor callable from Python.
PyTypeObject* create_rect_type();
PyTypeObject* create_axes_layout_type();
PyTypeObject* create_layout_type();

// A new Layout object holding a copy of `layout`.
PyObject* new_layout_object(const layout::Layout& layout);

}  // namespace veltrano::py
