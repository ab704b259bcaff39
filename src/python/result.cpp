#include "python/result.hpp"

namespace veltrano::py {

namespace {

template <class Seq, class Make>
PyObject* build(Py_ssize_t n, PyObject* (*create)(Py_ssize_t), Make make_item,
                int (*set)(PyObject*, Py_ssize_t, PyObject*), const Seq& values) {
  PyRef out = check(create(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* item = make_item(values[static_cast<size_t>(i)]);
    set(out.get(), i, item);  // steals item
  }
  return out.release();
}

int list_set(PyObject* list, Py_ssize_t i, PyObject* item) { return PyList_SetItem(list, i, item); }
int tuple_set(PyObject* tuple, Py_ssize_t i, PyObject* item) {
  return PyTuple_SetItem(tuple, i, item);
}

}  // namespace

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

// Item constructors that fail leave a NULL slot; the check afterwards catches it.
PyObject* to_float_list(std::span<const double> values) {
  PyRef out{build(static_cast<Py_ssize_t>(values.size()), PyList_New, PyFloat_FromDouble,
                  list_set, values)};
  if (PyErr_Occurred()) throw PyError{};
  return out.release();
}

PyObject* to_float_tuple(std::span<const double> values) {
  PyRef out{build(static_cast<Py_ssize_t>(values.size()), PyTuple_New, PyFloat_FromDouble,
                  tuple_set, values)};
  if (PyErr_Occurred()) throw PyError{};
  return out.release();
}

PyObject* to_int_tuple(std::span<const uint8_t> values) {
  PyRef out{build(
      static_cast<Py_ssize_t>(values.size()), PyTuple_New,
      [](uint8_t v) { return PyLong_FromLong(v); }, tuple_set, values)};
  if (PyErr_Occurred()) throw PyError{};
  return out.release();
}

PyObject* to_str_list(std::span<const std::string> values) {
  PyRef out{build(
      static_cast<Py_ssize_t>(values.size()), PyList_New,
      [](const std::string& s) {
        return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
      },
      list_set, values)};
  if (PyErr_Occurred()) throw PyError{};
  return out.release();
}

PyObject* make_tuple(std::initializer_list<PyObject*> items) {
  PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(items.size()));
  Py_ssize_t i = 0;
  for (PyObject* item : items) {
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
