/*
 * Converts C++ values into new Python references and throws PyError when creation fails. The list
 * and tuple forms map each element through to_float, to_int or to_str.
 */
#include "python/result.hpp"

namespace veltrano::py {

PyObject* to_float(double v) { return check(PyFloat_FromDouble(v)).release(); }
PyObject* to_int(long long v) { return check(PyLong_FromLongLong(v)).release(); }

PyObject* to_str(std::string_view utf8) {
  return check(PyUnicode_FromStringAndSize(utf8.data(), static_cast<Py_ssize_t>(utf8.size())))
      .release();
}

PyObject* to_bytes(std::span<const uint8_t> data) {
  return check(PyBytes_FromStringAndSize(reinterpret_cast<const char*>(data.data()),
                                         static_cast<Py_ssize_t>(data.size())))
      .release();
}

PyObject* to_float_list(std::span<const double> values) { return to_list(values, to_float); }

PyObject* to_float_tuple(std::span<const double> values) { return to_tuple(values, to_float); }

// Each byte is widened to long long, so it becomes a Python int from 0 to 255.
PyObject* to_int_tuple(std::span<const uint8_t> values) {
  return to_tuple(values, [](uint8_t v) { return to_int(v); });
}

PyObject* to_str_list(std::span<const std::string> values) {
  return to_list(values, [](const std::string& s) { return to_str(s); });
}

// The items are built before this call runs, so any of them may be NULL with its error set. Each
// item is either stored or released, so none leaks. A NULL item then trips the PyErr_Occurred
// check, which drops the tuple and throws.
PyObject* make_tuple(std::initializer_list<PyObject*> items) {
  PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(items.size()));
  Py_ssize_t i = 0;
  for (PyObject* item : items) {
    // If PyTuple_New failed, every item is released instead.
    if (tuple && item) {
      PyTuple_SET_ITEM(tuple, i, item);
    } else {
      Py_XDECREF(item);
    }
    ++i;
  }
  if (tuple == nullptr || PyErr_Occurred()) {
    Py_XDECREF(tuple);
    throw PyError{};
  }
  return tuple;
}

}  // namespace veltrano::py
