/*
 * Runs every bound call: arguments are matched into a fixed stack array of slots and wrapped in
 * Args, and the body runs under guarded so that exceptions become Python errors.
 */
#include "python/call.hpp"

#include "python/boundary.hpp"
#include "python/scene_object.hpp"

#include "core/error.hpp"

#include <array>

namespace veltrano::py {

namespace {

// Upper bound on declared parameters; the slot array lives on the stack, so a larger declaration
// is refused rather than overrun.
constexpr size_t kMaxParams = 20;

using Slots = std::array<PyObject*, kMaxParams>;

std::span<PyObject*> bind(const Signature& sig, Slots& slots, PyObject* const* args,
                          Py_ssize_t nargs, PyObject* kwnames) {
  if (sig.params.size() > kMaxParams) throw veltrano::InternalError("too many parameters declared");
  std::span<PyObject*> bound(slots.data(), sig.params.size());
  bind_arguments(sig, args, nargs, kwnames, bound);
  return bound;
}

}  // namespace

PyObject* call_function(const FunctionDef& def, PyObject* const* args, Py_ssize_t nargs,
                        PyObject* kwnames) {
  return guarded([&] {
    Slots slots;
    const Args bound(def.sig, bind(def.sig, slots, args, nargs, kwnames));
    return def.body(bound);
  });
}

PyObject* call_scene_method(const SceneMethodDef& def, PyObject* self, PyObject* const* args,
                            Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&] {
    Slots slots;
    const Args bound(def.sig, bind(def.sig, slots, args, nargs, kwnames));
    // Checked after matching, so a call with unmatched arguments reports that before a wrong
    // receiver type.
    if (!is_scene(self)) raise_wrong_type(self, "Scene");
    auto* object = reinterpret_cast<SceneObject*>(self);
    // A definition with an exclusive body runs under an exclusive borrow, otherwise the shared
    // body runs under a shared one; either borrow ends when it leaves scope.
    if (def.exclusive) {
      SceneBorrow borrow(object, SceneBorrow::Kind::Exclusive);
      return def.exclusive(object->scene, bound);
    }
    SceneBorrow borrow(object, SceneBorrow::Kind::Shared);
    return def.shared(object->scene, bound);
  });
}

}  // namespace veltrano::py
