#pragma once

#include "python/pyref.hpp"

#include <span>
#include <string>
#include <vector>

namespace veltrano::py {

// One parameter as Python sees it. `default_text` is the default's text in the signature
// ("None", "1.0", "\"butt\"", "..."); nullptr marks a required parameter.
struct Param {
  const char* name;
  const char* default_text = nullptr;
};

// The declaration a binding is generated from: argument matching and the docstring's
// signature line both come from here, so they cannot disagree.
struct Signature {
  const char* name;
  std::vector<Param> params;
  const char* summary;
  const char* owner = nullptr;  // class name for methods, nullptr for module functions

  // "name($self, a, b=1.0)\n--\n\nsummary", the form inspect.signature() reads.
  std::string docstring() const;
  // "Scene.add_path()" or "histogram()", as argument-list errors name the callee.
  std::string callee() const;
};

// Matches a fastcall argument vector against `sig`, storing borrowed references in `slots`
// (one per parameter, nullptr when absent). Raises TypeError naming the callee for a missing
// required, surplus positional, unknown keyword or duplicated argument.
void bind_arguments(const Signature& sig, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kwnames, std::span<PyObject*> slots);

}  // namespace veltrano::py
