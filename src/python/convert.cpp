/*
 * Converts Python objects into the native argument types that Args hands to the bindings. Scalars
 * and fixed tuples are converted strictly, and sequences go item by item through convert_sequence.
 * Float64 arrays first try a one-copy path through the buffer protocol and fall back to element
 * conversion when the buffer is absent or not 1-D, C-contiguous, aligned native float64. On
 * failure each conversion throws PyError with the Python exception set, and
 * Args::prefix_type_error rewrites a TypeError to name the argument.
 */
#include "python/convert.hpp"

#include "python/interpreter_state.hpp"

#include <bit>
#include <sys/mman.h>
#include <unistd.h>
#include <cstring>
#include <limits>

namespace veltrano::py {

namespace {

// Imports collections.abc.Sequence on first use and keeps the reference in the per-interpreter
// state for later calls.
PyObject* abc_sequence() {
  InterpreterState& state = interpreter_state();
  if (state.abc_sequence == nullptr) {
    PyRef abc = check(PyImport_ImportModule("collections.abc"));
    state.abc_sequence = check(PyObject_GetAttrString(abc.get(), "Sequence")).release();
  }
  return state.abc_sequence;
}

// Borrowed items of a tuple of exactly `n` elements.
PyObject* const* tuple_items(PyObject* o, Py_ssize_t n) {
  // PyTuple_Check also accepts tuple subclasses; a list of the right length is still refused with
  // a TypeError.
  if (!PyTuple_Check(o)) raise_wrong_type(o, "tuple");
  const Py_ssize_t given = PyTuple_GET_SIZE(o);
  if (given != n) {
    raise(PyExc_ValueError, "expected tuple of length " + std::to_string(n) +
                                ", but got tuple of length " + std::to_string(given));
  }
  return &PyTuple_GET_ITEM(o, 0);
}

// PyNumber_Index accepts ints and objects with __index__ and refuses floats. For example, 300 as
// uint8 raises OverflowError, -1 raises OverflowError for every width, and 2**63 overflows long
// long but is then read as unsigned for uint64.
template <class U>
U convert_unsigned(PyObject* o) {
  PyRef index = check(PyNumber_Index(o));
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(index.get(), &overflow);
  if (v == -1 && PyErr_Occurred()) throw PyError{};
  if (overflow == 0 && v >= 0 &&
      static_cast<unsigned long long>(v) <= std::numeric_limits<U>::max()) {
    return static_cast<U>(v);
  }
  if (overflow > 0 && std::numeric_limits<U>::max() == std::numeric_limits<uint64_t>::max()) {
    const unsigned long long u = PyLong_AsUnsignedLongLong(index.get());
    if (!(u == static_cast<unsigned long long>(-1) && PyErr_Occurred())) return static_cast<U>(u);
    // Clears the unsigned read's error so that the OverflowError below is the one raised.
    PyErr_Clear();
  }
  raise(PyExc_OverflowError, "out of range integral type conversion attempted");
}

template <class T, size_t N>
std::array<T, N> convert_tuple(PyObject* o) {
  PyObject* const* items = tuple_items(o, N);
  std::array<T, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = FromPython<T>::convert(items[i]);
  return out;
}

// Accepts "d", "@d", "=d", and "<d" on little-endian or ">d" and "!d" on big-endian hosts; "<d" on
// a big-endian host returns false and sends the array down the element path.
bool is_native_float64_format(const char* format) {
  if (format == nullptr) return false;
  constexpr bool little = std::endian::native == std::endian::little;
  const char order = format[0];
  if (order == '@' || order == '=' || (little && order == '<') ||
      (!little && (order == '>' || order == '!'))) {
    ++format;
  }
  return std::strcmp(format, "d") == 0;
}

// Large arrays are copied into transparent huge pages where the kernel offers them on request,
// as NumPy's own arrays are: a 4 KiB page fault per 512 doubles would cost more than the copy.
void advise_huge_pages(void* data, size_t bytes) {
  // 2 MiB huge pages; only copies of at least 4 MiB are advised.
  constexpr size_t kHuge = size_t{2} << 20;
  if (bytes < 2 * kHuge) return;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // The advised range is rounded inward to whole pages: with 4096-byte pages and data at 0x1010,
  // begin becomes 0x2000.
  const auto begin = (reinterpret_cast<uintptr_t>(data) + page - 1) / page * page;
  const auto end = (reinterpret_cast<uintptr_t>(data) + bytes) / page * page;
  // The madvise result is ignored, so a refusal only loses the hint.
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// A borrowed 1-D C-contiguous native-order float64 buffer, released with the object.
class Float64Buffer {
 public:
  // An object without the buffer protocol is not an error here; the error is cleared and the
  // buffer stays unusable so the caller falls back.
  explicit Float64Buffer(PyObject* o) {
    if (PyObject_GetBuffer(o, &view_, PyBUF_FULL_RO) != 0) {
      PyErr_Clear();
      return;
    }
    held_ = true;
    // Every condition must hold for the block copy; a strided, 2-D, misaligned or float32 view
    // takes the element path instead.
    usable_ = view_.shape != nullptr && view_.strides != nullptr && view_.itemsize == 8 &&
              is_native_float64_format(view_.format) &&
              reinterpret_cast<uintptr_t>(view_.buf) % alignof(double) == 0 && view_.ndim == 1 &&
              PyBuffer_IsContiguous(&view_, 'C');
  }
  // Releases only a view that was actually acquired.
  ~Float64Buffer() {
    if (held_) PyBuffer_Release(&view_);
  }
  Float64Buffer(const Float64Buffer&) = delete;
  Float64Buffer& operator=(const Float64Buffer&) = delete;

  // The values, or nullopt when the object offers no such buffer.
  std::optional<std::span<const double>> values() const {
    if (!usable_) return std::nullopt;
    return std::span{static_cast<const double*>(view_.buf), static_cast<size_t>(view_.shape[0])};
  }

 private:
  Py_buffer view_{};
  bool held_ = false;
  bool usable_ = false;
};

// The one-copy path; nullopt sends the caller to the element-by-element path.
std::optional<std::vector<double>> copy_float64_buffer(PyObject* o) {
  const Float64Buffer buffer(o);
  const auto source = buffer.values();
  if (!source) return std::nullopt;
  std::vector<double> values;
  values.reserve(source->size());
  // Advised after reserve and before assign, so the pages the copy first touches can already be
  // huge pages.
  advise_huge_pages(values.data(), source->size() * sizeof(double));
  values.assign(source->begin(), source->end());  // one block copy, no zero fill first
  return values;
}

// Buffers go through data::Snapshot::copy with the scan flag; any other object is converted
// element by element.
data::Snapshot snapshot(PyObject* o, bool scan_extent) {
  const Float64Buffer buffer(o);
  if (const auto source = buffer.values()) return data::Snapshot::copy(*source, scan_extent);
  return data::Snapshot(convert_sequence<double>(o));
}

}  // namespace

void require_sequence(PyObject* o) {
  // A str would otherwise pass as a sequence of one-character strings.
  if (PyUnicode_Check(o)) raise(PyExc_TypeError, "Can't extract `str` into a list");
  if (PySequence_Check(o)) return;
  // Also accepts classes registered with the Sequence ABC that lack the C-level sequence protocol.
  const int is_abc = PyObject_IsInstance(o, abc_sequence());
  if (is_abc < 0) throw PyError{};
  if (is_abc == 0) raise_wrong_type(o, "Sequence");
}

double FromPython<double>::convert(PyObject* o) {
  if (PyFloat_CheckExact(o)) return PyFloat_AS_DOUBLE(o);
  // Uses __float__ or __index__ for non-floats; -1.0 is a valid result, so the error check is
  // needed to tell it apart from a failure.
  const double v = PyFloat_AsDouble(o);
  if (v == -1.0 && PyErr_Occurred()) throw PyError{};
  return v;
}

float FromPython<float>::convert(PyObject* o) {
  return static_cast<float>(FromPython<double>::convert(o));
}

// Strict: ints, including 0 and 1, are refused with a TypeError.
bool FromPython<bool>::convert(PyObject* o) {
  if (o == Py_True) return true;
  if (o == Py_False) return false;
  // NumPy's boolean scalars are "numpy.bool" (2.x) or "numpy.bool_" (1.x).
  if (std::strncmp(Py_TYPE(o)->tp_name, "numpy.bool", 10) == 0) {
    const int truth = PyObject_IsTrue(o);
    if (truth < 0) throw PyError{};
    return truth != 0;
  }
  raise_wrong_type(o, "bool");
}

std::string FromPython<std::string>::convert(PyObject* o) {
  if (!PyUnicode_Check(o)) raise_wrong_type(o, "str");
  Py_ssize_t size = 0;
  // Fails with the encoder's error for strings that cannot be encoded as UTF-8; the explicit size
  // keeps embedded NUL characters.
  const char* utf8 = PyUnicode_AsUTF8AndSize(o, &size);
  if (utf8 == nullptr) throw PyError{};
  return std::string(utf8, static_cast<size_t>(size));
}

uint8_t FromPython<uint8_t>::convert(PyObject* o) { return convert_unsigned<uint8_t>(o); }
uint16_t FromPython<uint16_t>::convert(PyObject* o) { return convert_unsigned<uint16_t>(o); }
uint32_t FromPython<uint32_t>::convert(PyObject* o) { return convert_unsigned<uint32_t>(o); }
uint64_t FromPython<uint64_t>::convert(PyObject* o) { return convert_unsigned<uint64_t>(o); }

// Needs a tuple of exactly four ints; a 300 channel raises OverflowError and a 3-tuple raises
// ValueError.
core::Color FromPython<core::Color>::convert(PyObject* o) {
  const auto c = convert_tuple<uint8_t, 4>(o);
  return {c[0], c[1], c[2], c[3]};
}

Rgb FromPython<Rgb>::convert(PyObject* o) { return convert_tuple<uint8_t, 3>(o); }

core::Point FromPython<core::Point>::convert(PyObject* o) {
  const auto p = convert_tuple<double, 2>(o);
  return {p[0], p[1]};
}

Float3 FromPython<Float3>::convert(PyObject* o) {
  return convert_tuple<double, 3>(o);
}

Float4 FromPython<Float4>::convert(PyObject* o) {
  return convert_tuple<double, 4>(o);
}

CellTuple FromPython<CellTuple>::convert(PyObject* o) { return convert_tuple<double, 9>(o); }

SpanTuple FromPython<SpanTuple>::convert(PyObject* o) { return convert_tuple<uint64_t, 4>(o); }

std::vector<CellTuple> FromPython<std::vector<CellTuple>>::convert(PyObject* o) {
  return convert_sequence<CellTuple>(o);
}

std::vector<SpanTuple> FromPython<std::vector<SpanTuple>>::convert(PyObject* o) {
  return convert_sequence<SpanTuple>(o);
}

std::vector<core::Point> FromPython<std::vector<core::Point>>::convert(PyObject* o) {
  return convert_sequence<core::Point>(o);
}

std::vector<float> FromPython<std::vector<float>>::convert(PyObject* o) {
  return convert_sequence<float>(o);
}

ByteList FromPython<ByteList>::convert(PyObject* o) {
  // bytes and bytearray are copied as one block; any other sequence is converted per item, each
  // item required to fit in 0..255.
  if (PyBytes_Check(o)) {
    const auto* data = reinterpret_cast<const uint8_t*>(PyBytes_AS_STRING(o));
    return {std::vector<uint8_t>(data, data + PyBytes_GET_SIZE(o))};
  }
  if (PyByteArray_Check(o)) {
    const auto* data = reinterpret_cast<const uint8_t*>(PyByteArray_AS_STRING(o));
    return {std::vector<uint8_t>(data, data + PyByteArray_GET_SIZE(o))};
  }
  return {convert_sequence<uint8_t>(o)};
}

std::vector<Rgb> FromPython<std::vector<Rgb>>::convert(PyObject* o) {
  return convert_sequence<Rgb>(o);
}

std::vector<core::Color> FromPython<std::vector<core::Color>>::convert(PyObject* o) {
  return convert_sequence<core::Color>(o);
}

std::vector<std::string> FromPython<std::vector<std::string>>::convert(PyObject* o) {
  return convert_sequence<std::string>(o);
}

FloatList FromPython<FloatList>::convert(PyObject* o) { return {convert_sequence<double>(o)}; }

// The buffer copy is tried first; a failed or unusable buffer falls through to per-item
// conversion.
F64Data FromPython<F64Data>::convert(PyObject* o) {
  if (auto copied = copy_float64_buffer(o)) return {std::move(*copied)};
  return {convert_sequence<double>(o)};
}

F64Snapshot FromPython<F64Snapshot>::convert(PyObject* o) { return {snapshot(o, false)}; }

ScannedF64Snapshot FromPython<ScannedF64Snapshot>::convert(PyObject* o) {
  return {snapshot(o, true)};
}

// A 2-tuple of a position and an (r, g, b) 3-tuple.
ColorStop FromPython<ColorStop>::convert(PyObject* o) {
  PyObject* const* items = tuple_items(o, 2);
  const double position = FromPython<double>::convert(items[0]);
  return {position, FromPython<Rgb>::convert(items[1])};
}

std::vector<ColorStop> FromPython<std::vector<ColorStop>>::convert(PyObject* o) {
  return convert_sequence<ColorStop>(o);
}

// Non-TypeErrors pass through unchanged. For example, a str given for xs becomes "argument 'xs':
// Can't extract `str` into a list", with the original chained as the cause.
void Args::prefix_type_error(const char* name) {
  if (!PyErr_ExceptionMatches(PyExc_TypeError)) return;
#if PY_VERSION_HEX >= 0x030C0000
  PyRef original{PyErr_GetRaisedException()};
#else
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  // Normalizes the fetched triple so that value is an exception instance that can carry the
  // traceback and be used as a cause.
  PyErr_NormalizeException(&type, &value, &traceback);
  if (traceback) PyException_SetTraceback(value, traceback);
  Py_XDECREF(type);
  Py_XDECREF(traceback);
  PyRef original{value};
#endif
  PyRef text = check(PyObject_Str(original.get()));
  PyRef message = check(PyUnicode_FromFormat("argument '%s': %U", name, text.get()));
  PyRef wrapped = check(PyObject_CallOneArg(PyExc_TypeError, message.get()));
  // PyException_SetCause steals the reference, hence release().
  PyException_SetCause(wrapped.get(), original.release());
  // Passing the instance as the value makes it the pending exception as is.
  PyErr_SetObject(PyExc_TypeError, wrapped.get());
}

}  // namespace veltrano::py
