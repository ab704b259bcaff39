/*
 * Maps native exceptions onto Python exceptions at the binding boundary.
 */
#include "python/boundary.hpp"

#include "python/interpreter_state.hpp"

#include "core/error.hpp"

#include <exception>
#include <new>

namespace veltrano::py {

// Falls back to SystemError when no interpreter state is found, clearing any error the lookup left
// pending.
PyObject* internal_error_class() {
  if (InterpreterState* state = find_interpreter_state()) return state->internal_error;
  PyErr_Clear();
  return PyExc_SystemError;
}

// Must run inside a catch handler, since the bare throw rethrows the active exception; bad_alloc
// is caught before std::exception, from which it derives.
void set_python_error_from_current_exception() {
  try {
    throw;
  } catch (const PyError&) {
    if (!PyErr_Occurred()) {
      PyErr_SetString(internal_error_class(), "error flagged without a Python exception");
    }
  } catch (const veltrano::Error& e) {
    PyErr_SetString(PyExc_ValueError, e.what());
  } catch (const veltrano::AllocError& e) {
    PyErr_SetString(PyExc_MemoryError, e.what());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_SetString(internal_error_class(), e.what());
  } catch (...) {
    PyErr_SetString(internal_error_class(), "unknown native failure");
  }
}

}  // namespace veltrano::py
