#pragma once

// Native results turned into the Python values callers receive; each returns a new
// reference and throws PyError on failure.

#include "python/pyref.hpp"

#include <array>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano::py {

PyObject* to_float(double v);
PyObject* to_int(long long v);
PyObject* to_str(std::string_view utf8);
PyObject* to_bytes(std::span<const uint8_t> data);
PyObject* to_float_list(std::span<const double> values);
PyObject* to_float_tuple(std::span<const double> values);
PyObject* to_int_tuple(std::span<const uint8_t> values);
PyObject* to_str_list(std::span<const std::string> values);

// A tuple of already-built new references (stolen, also on failure).
PyObject* make_tuple(std::initializer_list<PyObject*> items);

// A list of make(item) for every item; `make` returns a new reference or throws PyError.
template <class Range, class Make>
PyObject* to_list(const Range& items, Make make) {
  PyRef list = check(PyList_New(static_cast<Py_ssize_t>(std::size(items))));
  Py_ssize_t i = 0;
  for (const auto& item : items) PyList_SET_ITEM(list.get(), i++, make(item));
  return list.release();
}

// The tuple form of to_list.
template <class Range, class Make>
PyObject* to_tuple(const Range& items, Make make) {
  PyRef tuple = check(PyTuple_New(static_cast<Py_ssize_t>(std::size(items))));
  Py_ssize_t i = 0;
  for (const auto& item : items) PyTuple_SET_ITEM(tuple.get(), i++, make(item));
  return tuple.release();
}

}  // namespace veltrano::py
