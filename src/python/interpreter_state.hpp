#pragma once

#include "python/pyref.hpp"

namespace veltrano::py {

// The Python objects the module keeps between calls. A class or an imported object belongs to
// the interpreter that made it and dies with it, so every interpreter gets its own set, held in
// that interpreter's state dictionary and released when the interpreter is torn down.
struct InterpreterState {
  PyTypeObject* scene_type = nullptr;
  PyTypeObject* rect_type = nullptr;
  PyTypeObject* axes_layout_type = nullptr;
  PyTypeObject* layout_type = nullptr;
  PyObject* internal_error = nullptr;
  PyObject* abc_sequence = nullptr;  // collections.abc.Sequence, imported on first use
};

// The calling interpreter's objects, built on first use; NULL with the error set on failure.
InterpreterState* find_interpreter_state() noexcept;

// As find_interpreter_state, throwing PyError on failure.
InterpreterState& interpreter_state();

}  // namespace veltrano::py
