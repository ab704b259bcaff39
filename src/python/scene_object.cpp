/*
 * Defines the Scene Python class: a heap type whose objects hold a core::Scene built in place and
 * a borrow counter. scene_new parses width and height through the shared signature matcher, and
 * scene_dealloc destroys the Scene. The method table comes from scene_method_entry. SceneBorrow
 * keeps the counter: 0 means free, a positive count tracks shared borrows, and -1 marks one
 * exclusive borrow, so a change is refused while the scene is read, and the reverse.
 * FromPython<SceneList> turns a Python sequence of Scene objects into owned references.
 */
#include "python/scene_object.hpp"

#include "python/bindings.hpp"
#include "python/boundary.hpp"
#include "python/call.hpp"
#include "python/interpreter_state.hpp"

#include <new>

namespace veltrano::py {

namespace {

const Signature scene_signature{
    "Scene", {{"width"}, {"height"}},
    "A scene under construction. It is a tree of vector drawing nodes in points (1/72 "
    "inch), y down, origin at the page's top-left.\n"
    "\n"
    "Drawing calls append to the current group if one is open, else to the scene root. A "
    "scene may be rendered any number of times, and drawing may continue after a render.\n"
    "\n"
    "Parameters:\n"
    "  width, height: the page size in points.\n"
    "\n"
    "Returns: a new, empty Scene.\n"
    "\n"
    "Raises: TypeError or OverflowError for an argument that does not convert."};

// The classic call is rebuilt in vectorcall layout: positional arguments first, then keyword
// values in dict order, with their names in kwnames. For example, Scene(612, height=792) gives the
// stack [612, 792], 1 positional argument and kwnames ("height",).
PyObject* scene_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guarded([&]() -> PyObject* {
    // Bring the classic (tuple, dict) call into the vector form the matcher reads.
    std::vector<PyObject*> stack(&PyTuple_GET_ITEM(args, 0),
                                 &PyTuple_GET_ITEM(args, 0) + PyTuple_GET_SIZE(args));
    PyRef kwnames;
    if (kwargs && PyDict_GET_SIZE(kwargs) > 0) {
      // PyTuple_SET_ITEM steals, so each key gets its own reference. The values stay borrowed from
      // kwargs, which outlives this call.
      kwnames = check(PyTuple_New(PyDict_GET_SIZE(kwargs)));
      Py_ssize_t pos = 0, k = 0;
      PyObject *key, *value;
      while (PyDict_Next(kwargs, &pos, &key, &value)) {
        Py_INCREF(key);
        PyTuple_SET_ITEM(kwnames.get(), k++, key);
        stack.push_back(value);
      }
    }
    // There is one slot per parameter of scene_signature: width, then height.
    std::array<PyObject*, 2> slots;
    bind_arguments(scene_signature, stack.data(), PyTuple_GET_SIZE(args), kwnames.get(), slots);
    const Args bound(scene_signature, slots);
    const double width = bound.get<double>(0);
    const double height = bound.get<double>(1);

    // Both arguments are converted before allocation, so a conversion error allocates nothing.
    PyRef self = check(type->tp_alloc(type, 0));
    auto* object = reinterpret_cast<SceneObject*>(self.get());
    // tp_alloc gives raw memory, so the Scene must be constructed in place.
    new (&object->scene) core::Scene{};
    object->scene.width = width;
    object->scene.height = height;
    // 0 is the unborrowed state that SceneBorrow checks.
    object->borrow = 0;
    return self.release();
  });
}

void scene_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  reinterpret_cast<SceneObject*>(self)->scene.~Scene();
  type->tp_free(self);
  Py_DECREF(type);  // instances of heap types own a reference to their type
}

// The table is static because the class keeps pointers into it.
PyMethodDef* scene_methods() {
  // The order of this table is part of the class's interface.
  static PyMethodDef methods[] = {
      scene_method_entry<add_path_method>(),
      scene_method_entry<add_band_xform_method>(),
      scene_method_entry<add_line_xform_method>(),
      scene_method_entry<add_markers_xform_method>(),
      scene_method_entry<add_markers_xform_colored_method>(),
      scene_method_entry<add_colormapped_image_method>(),
      scene_method_entry<add_text_method>(),
      scene_method_entry<add_math_method>(),
      scene_method_entry<measure_math_method>(),
      scene_method_entry<missing_glyphs_method>(),
      scene_method_entry<math_unknown_commands_method>(),
      scene_method_entry<add_image_method>(),
      scene_method_entry<begin_group_method>(),
      scene_method_entry<end_group_method>(),
      scene_method_entry<measure_text_method>(),
      scene_method_entry<font_vmetrics_method>(),
      scene_method_entry<text_decorations_method>(),
      scene_method_entry<to_pdf_method>(),
      scene_method_entry<to_svg_method>(),
      scene_method_entry<to_png_method>(),
      {nullptr, nullptr, 0, nullptr},
  };
  return methods;
}

}  // namespace

PyTypeObject* create_scene_type() {
  // The string is static so that its c_str stays valid once the type is built.
  static const std::string doc = scene_signature.docstring();
  PyType_Slot slots[] = {
      {Py_tp_doc, const_cast<char*>(doc.c_str())},
      {Py_tp_new, reinterpret_cast<void*>(scene_new)},
      {Py_tp_dealloc, reinterpret_cast<void*>(scene_dealloc)},
      {Py_tp_methods, scene_methods()},
      {0, nullptr},
  };
  // Unlike the layout classes, Scene can be called from Python through tp_new. Without
  // Py_TPFLAGS_BASETYPE it cannot be subclassed.
  PyType_Spec type_spec = {"_veltrano_core.Scene", static_cast<int>(sizeof(SceneObject)), 0,
                      Py_TPFLAGS_DEFAULT, slots};
  return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&type_spec));
}

// The check uses the calling interpreter's class, so a Scene made by another interpreter fails it.
// The lookup may throw PyError.
bool is_scene(PyObject* o) { return PyObject_TypeCheck(o, interpreter_state().scene_type); }

// An exclusive borrow needs the counter at 0, while a shared one is refused only at -1. For
// example, after two shared borrows the counter is 2, and an exclusive attempt raises "Already
// borrowed".
SceneBorrow::SceneBorrow(SceneObject* object, Kind kind) : object_(object), kind_(kind) {
  if (kind == Kind::Exclusive) {
    if (object->borrow != 0) raise(PyExc_RuntimeError, "Already borrowed");
    object->borrow = -1;
  } else {
    if (object->borrow < 0) raise(PyExc_RuntimeError, "Already mutably borrowed");
    ++object->borrow;
  }
}

// The moved-from guard gets a null object, so only one destructor releases the borrow.
SceneBorrow::SceneBorrow(SceneBorrow&& other) noexcept
    : object_(std::exchange(other.object_, nullptr)), kind_(other.kind_) {}

SceneBorrow::~SceneBorrow() {
  if (object_ == nullptr) return;
  if (kind_ == Kind::Exclusive) {
    object_->borrow = 0;
  } else {
    --object_->borrow;
  }
}

SceneList FromPython<SceneList>::convert(PyObject* o) {
  require_sequence(o);
  SceneList list;
  PyRef iterator = check(PyObject_GetIter(o));
  // PyIter_Next returns NULL both at the end and on error. The check after the loop tells the two
  // apart.
  while (PyRef item{PyIter_Next(iterator.get())}) {
    if (!is_scene(item.get())) raise_wrong_type(item.get(), "Scene");
    list.scenes.push_back(std::move(item));
  }
  if (PyErr_Occurred()) throw PyError{};
  return list;
}

}  // namespace veltrano::py
