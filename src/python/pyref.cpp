/*
 * These helpers set a Python error and throw PyError, so C++ code can unwind to the call boundary.
 * check turns a NULL result from the C API into that same throw.
 */
#include "python/pyref.hpp"

#include <string_view>

namespace veltrano::py {

void raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  throw PyError{};
}

PyRef check(PyObject* o) {
  if (o == nullptr) throw PyError{};
  return PyRef(o);
}

// A builtin's tp_name such as "list" has no dot and is used whole. "collections.OrderedDict"
// becomes "OrderedDict".
void raise_wrong_type(PyObject* value, const char* expected) {
  // The type's __name__: tp_name without the module part.
  std::string_view name = Py_TYPE(value)->tp_name;
  if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  std::string message = "'";
  message.append(name).append("' object is not an instance of '").append(expected).append("'");
  raise(PyExc_TypeError, message);
}

}  // namespace veltrano::py
