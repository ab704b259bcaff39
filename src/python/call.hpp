/*
 * Turns each definition object into a METH_FASTCALL | METH_KEYWORDS method-table entry whose C
 * entry point is a template instantiated per definition.
 */
#pragma once

#include "python/definitions.hpp"

namespace veltrano::py {

// The common steps of every call: match, (receiver and borrow), convert and run, map errors.
PyObject* call_function(const FunctionDef& def, PyObject* const* args, Py_ssize_t nargs,
                        PyObject* kwnames);
PyObject* call_scene_method(const SceneMethodDef& def, PyObject* self, PyObject* const* args,
                            Py_ssize_t nargs, PyObject* kwnames);

// One instance per definition, so the C entry point reaches its definition without any closure or
// lookup.
template <const FunctionDef& Def>
PyObject* function_trampoline(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
  return call_function(Def, args, nargs, kwnames);
}

template <const SceneMethodDef& Def>
PyObject* method_trampoline(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames) {
  return call_scene_method(Def, self, args, nargs, kwnames);
}

// A method-table entry whose docstring is generated from the declaration.
template <const auto& Def, auto Trampoline>
PyMethodDef method_entry() {
  // Built once per instantiation and kept static, since the PyMethodDef stores only the c_str
  // pointer.
  static const std::string doc = Def.sig.docstring();
  // Cast through a plain function pointer so that the four-argument fastcall signature can be
  // stored in the PyCFunction field, as the fastcall flags require.
  return {Def.sig.name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(Trampoline)),
          METH_FASTCALL | METH_KEYWORDS, doc.c_str()};
}

template <const FunctionDef& Def>
PyMethodDef function_entry() {
  return method_entry<Def, function_trampoline<Def>>();
}

template <const SceneMethodDef& Def>
PyMethodDef scene_method_entry() {
  return method_entry<Def, method_trampoline<Def>>();
}

}  // namespace veltrano::py
