/*
 * Keeps one InterpreterState per interpreter. find_interpreter_state first tries a per-thread
 * cache keyed by interpreter id, then the interpreter's state dictionary, and on the first call it
 * builds a new state and files it there. The state sits in a capsule stored under kStateKey. When
 * the dictionary drops that capsule, release_state drops every held object, clears the cache if it
 * points there, and deletes the state. interpreter_state wraps the lookup for code that reports
 * errors by throwing PyError.
 */
#include "python/interpreter_state.hpp"

#include "python/layout_objects.hpp"
#include "python/scene_object.hpp"

#include <cstdint>
#include <memory>

namespace veltrano::py {

namespace {

// The same string is both the dictionary key and the capsule name, and PyCapsule_GetPointer checks
// that name.
constexpr const char* kStateKey = "_veltrano_core.interpreter_state";

// The last state this thread looked up. Interpreter ids are never reused, so a stale entry can
// only miss, never hand out the objects of a destroyed interpreter.
struct LastLookup {
  int64_t interpreter_id = -1;
  InterpreterState* state = nullptr;
};
thread_local LastLookup last_lookup;

// This is a capsule destructor, so it cannot report an error. A name mismatch sets one, and the
// code clears it.
void release_state(PyObject* capsule) {
  auto* state = static_cast<InterpreterState*>(PyCapsule_GetPointer(capsule, kStateKey));
  if (state == nullptr) {
    PyErr_Clear();
    return;
  }
  // Only this thread's cache can be reset here.
  if (last_lookup.state == state) last_lookup = {};
  Py_XDECREF(state->scene_type);
  Py_XDECREF(state->rect_type);
  Py_XDECREF(state->axes_layout_type);
  Py_XDECREF(state->layout_type);
  Py_XDECREF(state->internal_error);
  Py_XDECREF(state->abc_sequence);
  delete state;
}

// Builds the objects and files them in `dict`; the capsule owns them from its creation on.
InterpreterState* build_state(PyObject* dict) {
  auto owned = std::make_unique<InterpreterState>();
  InterpreterState* state = owned.get();
  // The capsule is created before any object. From here on, every early return destroys the
  // capsule, and with it the state and whatever was already built, through release_state.
  PyRef capsule{PyCapsule_New(state, kStateKey, release_state)};
  if (!capsule) return nullptr;
  // Ownership moves to the capsule only once the capsule exists. If PyCapsule_New failed, the
  // unique_ptr deletes the state instead.
  owned.release();
  state->scene_type = create_scene_type();
  state->rect_type = create_rect_type();
  state->axes_layout_type = create_axes_layout_type();
  state->layout_type = create_layout_type();
  // BaseException as the base keeps an `except Exception` clause from catching it.
  state->internal_error = PyErr_NewExceptionWithDoc(
      "_veltrano_core.InternalError",
      "A broken invariant inside the native core; not an ordinary failure.",
      PyExc_BaseException, nullptr);
  if (state->scene_type == nullptr || state->rect_type == nullptr ||
      state->axes_layout_type == nullptr || state->layout_type == nullptr ||
      state->internal_error == nullptr) {
    return nullptr;
  }
  // On success the dictionary holds its own reference, so the state lives as long as that entry
  // does.
  if (PyDict_SetItemString(dict, kStateKey, capsule.get()) < 0) return nullptr;
  return state;
}

}  // namespace

InterpreterState* find_interpreter_state() noexcept {
  PyInterpreterState* interpreter = PyInterpreterState_Get();
  const int64_t id = PyInterpreterState_GetID(interpreter);
  // A negative id means the call failed and set an error.
  if (id < 0) return nullptr;
  if (last_lookup.state != nullptr && last_lookup.interpreter_id == id) return last_lookup.state;

  PyObject* dict = PyInterpreterState_GetDict(interpreter);
  if (dict == nullptr) {
    PyErr_SetString(PyExc_RuntimeError, "_veltrano_core: the interpreter has no state dictionary");
    return nullptr;
  }
  PyRef key{PyUnicode_FromString(kStateKey)};
  if (!key) return nullptr;
  InterpreterState* state = nullptr;
  // The result is a borrowed reference. NULL means either a missing key with no error set, which
  // builds the state, or a failed lookup with the error set.
  if (PyObject* capsule = PyDict_GetItemWithError(dict, key.get())) {
    state = static_cast<InterpreterState*>(PyCapsule_GetPointer(capsule, kStateKey));
  } else if (!PyErr_Occurred()) {
    state = build_state(dict);
  }
  if (state != nullptr) last_lookup = {id, state};
  return state;
}

InterpreterState& interpreter_state() {
  InterpreterState* state = find_interpreter_state();
  if (state == nullptr) throw PyError{};
  return *state;
}

}  // namespace veltrano::py
