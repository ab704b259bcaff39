#include "python/pyref.hpp"

namespace veltrano::py {

void raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  throw PyError{};
}

PyRef check(PyObject* o) {
  if (o == nullptr) throw PyError{};
  return PyRef(o);
}

void raise_wrong_type(PyObject* value, const char* expected) {
  raise(PyExc_TypeError, std::string("'") + Py_TYPE(value)->tp_name +
                             "' object is not an instance of '" + expected + "'");
}

}  // namespace veltrano::py
