/*
 * Defines three read-only Python classes, Rect, AxesLayout and Layout, that carry plain copies of
 * the layout solver's values. create_type builds each one as a heap type from a spec. Its dealloc
 * destroys the C++ value, and its getters convert one field per read. New instances come only from
 * new_value_object, which takes the class from the calling interpreter's state. Layout.axes yields
 * AxesLayout objects, and AxesLayout fields yield Rect objects, so every step of a walk down the
 * result allocates fresh objects.
 */
#include "python/layout_objects.hpp"

#include "python/boundary.hpp"
#include "python/interpreter_state.hpp"
#include "python/result.hpp"

#include "core/fixed_decimal.hpp"

#include <new>
#include <string>
#include <vector>

namespace veltrano::py {

namespace {

// Each object holds a plain copy of its values; every attribute read builds a new object.
template <class Value>
struct ValueObject {
  // The head comes first, so the object pointer can be cast to ValueObject and back.
  PyObject_HEAD
  Value value;
};

using RectObject = ValueObject<layout::Rect>;
using AxesLayoutObject = ValueObject<layout::AxesLayout>;
using LayoutObject = ValueObject<layout::Layout>;

// `type_of` is a pointer to a member of InterpreterState that picks which per-interpreter class to
// instantiate. interpreter_state throws PyError when the state cannot be found.
template <class Value>
PyObject* new_value_object(PyTypeObject* InterpreterState::*type_of, const Value& value) {
  PyTypeObject* type = interpreter_state().*type_of;
  PyRef self = check(type->tp_alloc(type, 0));
  // tp_alloc returns raw memory with no C++ constructor run, so the value is built in place.
  new (&reinterpret_cast<ValueObject<Value>*>(self.get())->value) Value(value);
  return self.release();
}

template <class Value>
const Value& value_of(PyObject* self) {
  return reinterpret_cast<ValueObject<Value>*>(self)->value;
}

// tp_free only releases memory, so the value's destructor is called by hand first.
template <class Value>
void value_dealloc(PyObject* self) {
  // The type is read before tp_free, because `self` is gone afterwards.
  PyTypeObject* type = Py_TYPE(self);
  reinterpret_cast<ValueObject<Value>*>(self)->value.~Value();
  type->tp_free(self);
  Py_DECREF(type);  // instances of heap types own a reference to their type
}

PyObject* new_rect(const layout::Rect& r) { return new_value_object(&InterpreterState::rect_type, r); }

// The field is a template argument, so x, y, w and h share one getter body.
template <double layout::Rect::*Field>
PyObject* rect_field(PyObject* self, void*) {
  return guarded([&] { return to_float(value_of<layout::Rect>(self).*Field); });
}

// The edge is computed at read time and not stored. For example, x = 10 and w = 5 give 15.
PyObject* rect_x1(PyObject* self, void*) {
  return guarded([&] {
    const auto& r = value_of<layout::Rect>(self);
    return to_float(r.x + r.w);
  });
}

PyObject* rect_y1(PyObject* self, void*) {
  return guarded([&] {
    const auto& r = value_of<layout::Rect>(self);
    return to_float(r.y + r.h);
  });
}

// Only the four stored fields appear, in x, y, w, h order; x1 and y1 follow from them.
PyObject* rect_repr(PyObject* self) {
  return guarded([&] {
    const auto& r = value_of<layout::Rect>(self);
    using core::format_fixed;
    const std::string text = "Rect(x=" + format_fixed(r.x, 2) + ", y=" + format_fixed(r.y, 2) +
                             ", w=" + format_fixed(r.w, 2) + ", h=" + format_fixed(r.h, 2) + ")";
    return to_str(text);
  });
}

// Each read returns a new Rect copied from the field, so `a.plot is a.plot` is False.
template <layout::Rect layout::AxesLayout::*Field>
PyObject* axes_rect(PyObject* self, void*) {
  return guarded([&] { return new_rect(value_of<layout::AxesLayout>(self).*Field); });
}

template <layout::Rect layout::Layout::*Field>
PyObject* layout_rect(PyObject* self, void*) {
  return guarded([&] { return new_rect(value_of<layout::Layout>(self).*Field); });
}

// The list follows the order of the axes vector, and each element is a new AxesLayout copied from
// its entry.
PyObject* layout_axes(PyObject* self, void*) {
  return guarded([&] {
    return to_list(value_of<layout::Layout>(self).axes, [](const layout::AxesLayout& a) {
      return new_value_object(&InterpreterState::axes_layout_type, a);
    });
  });
}

// The slots go in a vector because repr is optional. basicsize covers the whole ValueObject, so
// tp_alloc reserves room for the C++ value. The flags block calling the class from Python and
// setting class attributes, and they omit Py_TPFLAGS_BASETYPE, so the class cannot be subclassed.
template <class Value>
PyTypeObject* create_type(const char* name, const char* doc, PyGetSetDef* getset,
                          reprfunc repr = nullptr) {
  std::vector<PyType_Slot> slots = {
      {Py_tp_doc, const_cast<char*>(doc)},
      {Py_tp_dealloc, reinterpret_cast<void*>(value_dealloc<Value>)},
      {Py_tp_getset, getset},
  };
  // Of the three classes, only Rect passes a repr.
  if (repr) slots.push_back({Py_tp_repr, reinterpret_cast<void*>(repr)});
  // The zero slot terminates the array and must come last.
  slots.push_back({0, nullptr});
  PyType_Spec type_spec = {name, static_cast<int>(sizeof(ValueObject<Value>)), 0,
                      Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION |
                          Py_TPFLAGS_IMMUTABLETYPE,
                      slots.data()};
  // Returns a new reference, or NULL with the error set.
  return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&type_spec));
}

}  // namespace

// The getset arrays are static because the type keeps pointers into them. No entry has a setter,
// so every attribute is read-only.
PyTypeObject* create_rect_type() {
  static PyGetSetDef getset[] = {
      {"x", rect_field<&layout::Rect::x>, nullptr, "Left edge.", nullptr},
      {"y", rect_field<&layout::Rect::y>, nullptr, "Top edge.", nullptr},
      {"w", rect_field<&layout::Rect::w>, nullptr, "Width.", nullptr},
      {"h", rect_field<&layout::Rect::h>, nullptr, "Height.", nullptr},
      {"x1", rect_x1, nullptr, "Right edge, x + w.", nullptr},
      {"y1", rect_y1, nullptr, "Bottom edge, y + h.", nullptr},
      {nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  return create_type<layout::Rect>(
      "_veltrano_core.Rect",
      "An axis-aligned rectangle `(x, y, w, h)` returned by [`solve_layout`].", getset,
      rect_repr);
}

PyTypeObject* create_axes_layout_type() {
  static PyGetSetDef getset[] = {
      {"cell", axes_rect<&layout::AxesLayout::cell>, nullptr,
       "The grid cell (or span of cells) the axes occupies.", nullptr},
      {"plot", axes_rect<&layout::AxesLayout::plot>, nullptr,
       "The plotting area inside the bands.", nullptr},
      {"title", axes_rect<&layout::AxesLayout::title>, nullptr,
       "The title band at the top of the cell.", nullptr},
      {"xlabel", axes_rect<&layout::AxesLayout::xlabel>, nullptr,
       "The x-label band below the tick labels.", nullptr},
      {"ylabel", axes_rect<&layout::AxesLayout::ylabel>, nullptr,
       "The y-label band at the left of the cell.", nullptr},
      {"x_tick", axes_rect<&layout::AxesLayout::x_tick>, nullptr,
       "The x tick-label band below the plot.", nullptr},
      {"y_tick", axes_rect<&layout::AxesLayout::y_tick>, nullptr,
       "The y tick-label band left of the plot.", nullptr},
      {"cbar", axes_rect<&layout::AxesLayout::cbar>, nullptr,
       "The colorbar band: at the right edge of the cell, or below the x-label band when "
       "cbar_h > 0.", nullptr},
      {nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  return create_type<layout::AxesLayout>(
      "_veltrano_core.AxesLayout", "Computed rectangles for one axes.", getset);
}

PyTypeObject* create_layout_type() {
  static PyGetSetDef getset[] = {
      {"axes", layout_axes, nullptr,
       "One AxesLayout per axes, in the order of the cells.", nullptr},
      {"suptitle", layout_rect<&layout::Layout::suptitle>, nullptr,
       "The figure title band across the top.", nullptr},
      {"legend", layout_rect<&layout::Layout::legend>, nullptr,
       "The legend band down the right side.", nullptr},
      {nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  return create_type<layout::Layout>(
      "_veltrano_core.Layout", "The full solved figure layout.", getset);
}

PyObject* new_layout_object(const layout::Layout& value) {
  return new_value_object(&InterpreterState::layout_type, value);
}

}  // namespace veltrano::py
