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

// Docstring sentences that many functions share, spelled once so that they all say them alike.
#define VELTRANO_DOC_AXIS_SCALES                                                                \
  "  x_scale, y_scale: axis scales: \"linear\", \"log\", \"symlog\", \"symlog:<threshold>\" or " \
  "\"logit\"; any other name is linear.\n"
#define VELTRANO_DOC_RAISES_WHILE_RENDERED                                                      \
  "Raises: TypeError or OverflowError for an argument that does not convert; ValueError "      \
  "for a colour tuple that does not have four entries; RuntimeError \"Already borrowed\" "     \
  "while the scene is being rendered."
#define VELTRANO_DOC_FONT_FACE                                                                  \
  "  font: the face: \"body\", \"body-bold\", \"body-italic\", \"body-bolditalic\" or \"math\" " \
  "(any other name is \"body\").\n"
#define VELTRANO_DOC_RAISES_WHILE_CHANGED                                                       \
  "Raises: TypeError or OverflowError for an argument that does not convert; RuntimeError "    \
  "\"Already mutably borrowed\" while the scene is being changed."
#define VELTRANO_DOC_RAISES_BAD_TRIPLE                                                          \
  "Raises: TypeError or OverflowError for an argument that does not convert; ValueError "      \
  "for a tuple without three entries."

}  // namespace veltrano::py
