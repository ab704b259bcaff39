#pragma once

#include "python/interrupt.hpp"
#include "python/pyref.hpp"

#include <utility>

namespace veltrano::py {

// Turns the exception in flight into the Python exception of the module's error mapping:
// PyError (already set) stays, veltrano::Error → ValueError, AllocError and bad_alloc →
// MemoryError, anything else → the internal-error class outside the Exception tree.
void set_python_error_from_current_exception();

// The class of internal errors: derived from BaseException, not exported by the module.
PyObject* internal_error_class();

// Runs `work` without the interpreter lock, taking it back also when `work` throws; Ctrl-C
// stops it (see interruptible). `work` must not touch Python objects.
template <class F>
decltype(auto) without_gil(F&& work) {
  return interruptible([&]() -> decltype(auto) {
    struct Reacquire {
      PyThreadState* state;
      ~Reacquire() { PyEval_RestoreThread(state); }
    } reacquire{PyEval_SaveThread()};
    return work();
  });
}

// Runs a binding body and maps whatever it throws; returns NULL with the error set on failure.
template <class F>
PyObject* guarded(F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    set_python_error_from_current_exception();
    return nullptr;
  }
}

}  // namespace veltrano::py
