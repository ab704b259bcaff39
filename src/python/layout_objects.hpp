#pragma once

#include "python/pyref.hpp"

#include "layout/solve.hpp"

namespace veltrano::py {

// The read-only result classes of solve_layout, created on first use; NULL with the error set
// if that failed. They have no constructor callable from Python.
PyTypeObject* rect_type();
PyTypeObject* axes_layout_type();
PyTypeObject* layout_type();

// A new Layout object holding a copy of `layout`.
PyObject* new_layout_object(const layout::Layout& layout);

}  // namespace veltrano::py
