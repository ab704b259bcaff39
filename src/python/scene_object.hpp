#pragma once

#include "python/pyref.hpp"

#include "core/scene.hpp"

#include <vector>

namespace veltrano::py {

// The Python object behind Scene: the scene and who is using it. `borrow` counts shared
// borrows (> 0), marks an exclusive one (-1) or is free (0). It is only read and written with
// the interpreter lock held, so it needs no atomics.
struct SceneObject {
  PyObject_HEAD
  core::Scene scene;
  int borrow;
};

// A new Scene class for the calling interpreter; NULL with the error set if that failed.
PyTypeObject* create_scene_type();

// Whether `o` is a Scene of the calling interpreter's class; throws PyError if that class
// cannot be built.
bool is_scene(PyObject* o);

// A borrow held for the length of a call, released on every path.
class SceneBorrow {
 public:
  enum class Kind { Shared, Exclusive };
  // Raises RuntimeError "Already borrowed" / "Already mutably borrowed" when refused.
  SceneBorrow(SceneObject* object, Kind kind);
  ~SceneBorrow();
  SceneBorrow(const SceneBorrow&) = delete;
  SceneBorrow& operator=(const SceneBorrow&) = delete;
  SceneBorrow(SceneBorrow&& other) noexcept;

 private:
  SceneObject* object_;
  Kind kind_;
};

// The scene-list conversion: strong references to the scenes, in order.
struct SceneList {
  std::vector<PyRef> scenes;
  SceneObject* at(size_t i) const { return reinterpret_cast<SceneObject*>(scenes[i].get()); }
};

}  // namespace veltrano::py

#include "python/convert.hpp"

namespace veltrano::py {

template <>
struct FromPython<SceneList> {
  static SceneList convert(PyObject* o);
};

}  // namespace veltrano::py
