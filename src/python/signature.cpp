/*
 * Builds the docstring signature line and the callee name used in error messages from one
 * Signature, and binds a fastcall argument vector to one slot per parameter. bind_arguments fills
 * slots by position, then by keyword, then checks required parameters. Because of that order, a
 * keyword that names a parameter already filled by position is reported as a duplicate rather than
 * silently overwriting it.
 */
#include "python/signature.hpp"

namespace veltrano::py {

std::string Signature::docstring() const {
  std::string doc = name;
  doc += owner ? "($self" : "(";
  // A method has already written "$self", so even its first parameter needs a leading ", ".
  bool first = owner == nullptr;
  for (const Param& p : params) {
    if (!first) doc += ", ";
    first = false;
    doc += p.name;
    if (p.default_text) {
      doc += '=';
      doc += p.default_text;
    }
  }
  doc += ")\n--\n\n";
  doc += summary;
  return doc;
}

std::string Signature::callee() const {
  std::string text = owner ? std::string(owner) + "." + name : std::string(name);
  return text + "()";
}

void bind_arguments(const Signature& sig, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kwnames, std::span<PyObject*> slots) {
  const auto count = static_cast<Py_ssize_t>(sig.params.size());
  if (nargs > count) {
    raise(PyExc_TypeError, sig.callee() + " takes " + std::to_string(count) +
                               " positional arguments but " + std::to_string(nargs) +
                               " were given");
  }
  // Clearing the slots first lets nullptr mean absent, which both the duplicate check and the
  // missing-argument check depend on.
  std::fill(slots.begin(), slots.end(), nullptr);
  for (Py_ssize_t i = 0; i < nargs; ++i) slots[static_cast<size_t>(i)] = args[i];

  const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    PyObject* key = PyTuple_GET_ITEM(kwnames, k);
    Py_ssize_t index = 0;
    while (index < count &&
           PyUnicode_CompareWithASCIIString(key, sig.params[static_cast<size_t>(index)].name) != 0) {
      ++index;
    }
    // A key that matches no parameter name leaves index equal to count.
    if (index == count) {
      PyErr_Format(PyExc_TypeError, "%s got an unexpected keyword argument '%U'",
                   sig.callee().c_str(), key);
      throw PyError{};
    }
    PyObject*& slot = slots[static_cast<size_t>(index)];
    if (slot != nullptr) {
      raise(PyExc_TypeError, sig.callee() + " got multiple values for argument '" +
                                 sig.params[static_cast<size_t>(index)].name + "'");
    }
    // In a fastcall vector the keyword values follow the positional ones, so the k-th keyword's
    // value is at args[nargs + k].
    slot = args[nargs + k];
  }

  for (size_t i = 0; i < sig.params.size(); ++i) {
    // A parameter with default_text may stay nullptr here, and the binding must supply its default
    // itself.
    if (slots[i] == nullptr && sig.params[i].default_text == nullptr) {
      raise(PyExc_TypeError, sig.callee() + " missing required argument '" +
                                 sig.params[i].name + "' (pos " + std::to_string(i + 1) + ")");
    }
  }
}

}  // namespace veltrano::py
