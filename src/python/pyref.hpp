#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <memory>
#include <string>

namespace veltrano::py {

struct DecRef {
  void operator()(PyObject* o) const { Py_XDECREF(o); }
};

// An owned (strong) reference.
using PyRef = std::unique_ptr<PyObject, DecRef>;

// Thrown when a Python exception is already set; the boundary returns NULL for it.
struct PyError {};

// Sets `type` with `message` and throws PyError.
[[noreturn]] void raise(PyObject* type, const std::string& message);

// Throws PyError if `o` is NULL (the Python exception is set), else owns it.
PyRef check(PyObject* o);

// "'list' object is not an instance of 'tuple'"
[[noreturn]] void raise_wrong_type(PyObject* value, const char* expected);

}  // namespace veltrano::py
