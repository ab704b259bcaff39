#pragma once

#include "python/pyref.hpp"
#include "python/signature.hpp"

#include "core/scene.hpp"
#include "data/snapshot.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veltrano::py {

// A float64 array argument: one block copy from a 1-D C-contiguous native-order float64
// buffer, element by element from any other sequence.
struct F64Data {
  std::vector<double> values;
};

// A float64 array for work done without the interpreter lock: a buffer as F64Data takes it is
// copied in parallel chunks into reused memory; any other sequence is converted element by
// element. The scanning form also finds the finite extent while it copies.
struct F64Snapshot {
  data::Snapshot data;
};
struct ScannedF64Snapshot {
  data::Snapshot data;
};

// A sequence of floats converted element by element (no buffer fast path).
struct FloatList {
  std::vector<double> values;
};

// Bytes, bytearray (one block copy) or a sequence of ints 0..255.
struct ByteList {
  std::vector<uint8_t> bytes;
};

using Rgb = std::array<uint8_t, 3>;
using Float3 = std::array<double, 3>;

// One (position, (r, g, b)) tuple of a colormap's stops.
struct ColorStop {
  double position = 0;
  Rgb color{};
};
using Float4 = std::array<double, 4>;
// The band sizes of one solve_layout cell and one (row, col, rowspan, colspan) span.
using CellTuple = std::array<double, 9>;
using SpanTuple = std::array<uint64_t, 4>;

// Each parameter kind is one specialisation. convert() throws PyError with the Python
// exception set; TypeErrors are prefixed with the argument name by Args.
template <class T>
struct FromPython;

#define VELTRANO_CONVERSION(T) \
  template <>                  \
  struct FromPython<T> {       \
    static T convert(PyObject* o); \
  }

VELTRANO_CONVERSION(double);
VELTRANO_CONVERSION(float);
VELTRANO_CONVERSION(bool);
VELTRANO_CONVERSION(std::string);
VELTRANO_CONVERSION(uint8_t);
VELTRANO_CONVERSION(uint16_t);
VELTRANO_CONVERSION(uint32_t);
VELTRANO_CONVERSION(uint64_t);
VELTRANO_CONVERSION(core::Color);
VELTRANO_CONVERSION(Rgb);
VELTRANO_CONVERSION(core::Point);
VELTRANO_CONVERSION(Float3);
VELTRANO_CONVERSION(Float4);
VELTRANO_CONVERSION(CellTuple);
VELTRANO_CONVERSION(SpanTuple);
VELTRANO_CONVERSION(std::vector<CellTuple>);
VELTRANO_CONVERSION(std::vector<SpanTuple>);
VELTRANO_CONVERSION(std::vector<core::Point>);
VELTRANO_CONVERSION(std::vector<float>);
VELTRANO_CONVERSION(ByteList);
VELTRANO_CONVERSION(std::vector<Rgb>);
VELTRANO_CONVERSION(std::vector<core::Color>);
VELTRANO_CONVERSION(std::vector<std::string>);
VELTRANO_CONVERSION(FloatList);
VELTRANO_CONVERSION(F64Data);
VELTRANO_CONVERSION(F64Snapshot);
VELTRANO_CONVERSION(ScannedF64Snapshot);
VELTRANO_CONVERSION(ColorStop);
VELTRANO_CONVERSION(std::vector<ColorStop>);

#undef VELTRANO_CONVERSION

// The matched arguments of one call. Conversions run when a binding asks for them, which
// bindings do in parameter order.
class Args {
 public:
  Args(const Signature& sig, std::span<PyObject* const> slots) : sig_(sig), slots_(slots) {}

  // A required parameter.
  template <class T>
  T get(size_t i) const {
    return convert_at<T>(i);
  }

  // A parameter with a literal default: `fallback` when omitted.
  template <class T>
  T get(size_t i, T fallback) const {
    return slots_[i] ? convert_at<T>(i) : std::move(fallback);
  }

  // A parameter whose default is None: omitted and None both mean absent.
  template <class T>
  std::optional<T> optional(size_t i) const {
    if (!slots_[i] || slots_[i] == Py_None) return std::nullopt;
    return convert_at<T>(i);
  }

  PyObject* raw(size_t i) const { return slots_[i]; }

 private:
  template <class T>
  T convert_at(size_t i) const {
    try {
      return FromPython<T>::convert(slots_[i]);
    } catch (const PyError&) {
      prefix_type_error(sig_.params[i].name);
      throw;
    }
  }

  // Rewrites a pending TypeError as "argument 'name': ..." with the original as its cause.
  static void prefix_type_error(const char* name);

  const Signature& sig_;
  std::span<PyObject* const> slots_;
};

}  // namespace veltrano::py

namespace veltrano::py {

// Refuses str (never a list of values here) and anything that is not a sequence.
void require_sequence(PyObject* o);

template <class Elem>
std::vector<Elem> convert_sequence(PyObject* o) {
  require_sequence(o);
  std::vector<Elem> out;
  // The length only presizes; a failing or absurd length is ignored.
  if (const Py_ssize_t n = PyObject_Length(o); n >= 0) {
    out.reserve(static_cast<size_t>(std::min<Py_ssize_t>(n, Py_ssize_t{1} << 24)));
  } else {
    PyErr_Clear();
  }
  PyRef iterator = check(PyObject_GetIter(o));
  while (PyRef item{PyIter_Next(iterator.get())}) {
    out.push_back(FromPython<Elem>::convert(item.get()));
  }
  if (PyErr_Occurred()) throw PyError{};
  return out;
}

}  // namespace veltrano::py
