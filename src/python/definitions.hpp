#pragma once

#include "python/convert.hpp"
#include "python/signature.hpp"

#include "core/scene.hpp"

namespace veltrano::py {

// A module function: its declaration and its body. The body converts its arguments through
// Args (in parameter order), runs and returns a new reference.
struct FunctionDef {
  Signature sig;
  PyObject* (*body)(const Args& args);
};

// A Scene method. Exactly one body is set; which one decides the borrow the call takes.
struct SceneMethodDef {
  Signature sig;
  PyObject* (*exclusive)(core::Scene& scene, const Args& args) = nullptr;
  PyObject* (*shared)(const core::Scene& scene, const Args& args) = nullptr;
};

inline PyObject* none() { Py_RETURN_NONE; }

}  // namespace veltrano::py
