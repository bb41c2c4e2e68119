#define QUILLON_NUMPY_IMPORT
#include "convert.h"

#include "errors.h"
#include "numpy_api.h"

#include <quillon/Checked.h>
#include <quillon/ExtendedLayout.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace quillon::python {
namespace {

// numpy objects the module keeps for the life of the interpreter. They are never released:
// a static py::object would be destroyed after the interpreter is gone.
struct TNumpy {
  PyArray_Descr* LongDouble = nullptr;  // the native numpy.longdouble dtype
  PyObject* LongDoubleType = nullptr;   // numpy.longdouble
  PyObject* AsArray = nullptr;          // numpy.asarray
  PyObject* Array = nullptr;            // numpy.array
};
TNumpy gNumpy;

// True for an array the units can read where it lies: one-dimensional, C-contiguous,
// aligned, native numpy.longdouble.
bool IsExtendedVector(PyObject* Object) {
  if (!PyArray_Check(Object)) return false;
  auto* a = reinterpret_cast<PyArrayObject*>(Object);
  return PyArray_NDIM(a) == 1 && PyArray_TYPE(a) == NPY_LONGDOUBLE && PyArray_ISNOTSWAPPED(a) &&
         PyArray_ISCARRAY_RO(a);
}

bool HoldsItems(PyArrayObject* a) {
  return PyArray_NDIM(a) == 1 && (PyArray_TYPE(a) == NPY_UNICODE || PyArray_TYPE(a) == NPY_OBJECT);
}

// The items of a list, a tuple or a one-dimensional array of str or of objects, or of
// another array-like that numpy.asarray makes one of (a pandas Series of str: its values
// as written, never parsed by numpy first).
std::optional<py::list> ItemsOf(py::handle Input) {
  if (PyList_Check(Input.ptr()) || PyTuple_Check(Input.ptr()))
    return py::list(py::reinterpret_borrow<py::object>(Input));
  if (PyArray_Check(Input.ptr())) {
    if (HoldsItems(reinterpret_cast<PyArrayObject*>(Input.ptr())))
      return py::list(Input.attr("tolist")());
    return std::nullopt;
  }
  if (PyUnicode_Check(Input.ptr()) || PyBytes_Check(Input.ptr())) return std::nullopt;
  PyObject* array = PyArray_FROM_O(Input.ptr());
  if (array == nullptr) {
    PyErr_Clear();  // numpy says what it makes of it when the input is converted
    return std::nullopt;
  }
  const py::object owned = Steal(array);
  if (HoldsItems(reinterpret_cast<PyArrayObject*>(array))) return py::list(owned.attr("tolist")());
  return std::nullopt;
}

// "x[5] is NaN", "x[5] is inf", "x[5] is -inf".
[[noreturn]] void RaiseNonFinite(Extended Value, const TName& Name, std::size_t Index) {
  const char* what = Value != Value ? "NaN" : Value > 0 ? "inf" : "-inf";
  throw py::value_error(Name.At(Index) + " is " + what);
}

// The index of the first NaN or infinity (Values.size() for none). Read from the exponent
// field with integer instructions: a quarter of the time of std::isfinite's x87 test, which
// on 10^6 points would cost a fifth of a power-sum fit.
std::size_t FirstNonFinite(std::span<const Extended> Values) {
  std::size_t i = 0;
  while (i < Values.size() && !ExponentAllOnes(SignExponentOf(Values[i]))) ++i;
  return i;
}

// "None", "NA" (pandas.NA) or "NaT" for an item that stands for a missing value; else empty.
std::string MissingItem(py::handle Item) {
  if (Item.is_none()) return "None";
  const std::string_view type = Py_TYPE(Item.ptr())->tp_name;
  if (type == "NAType") return "NA";
  if (type == "NaTType") return "NaT";
  return {};
}

// The decimal text the exact fit reads for one item.
std::string TextOf(py::handle Item, const TName& Name, std::size_t Index) {
  if (PyUnicode_Check(Item.ptr())) {
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(Item.ptr(), &size);
    if (text == nullptr) throw py::error_already_set();
    return {text, static_cast<std::size_t>(size)};
  }
  if (PyLong_CheckExact(Item.ptr())) return py::str(Item).cast<std::string>();
  if (const std::string missing = MissingItem(Item); !missing.empty())
    throw py::value_error(Name.At(Index) + " is " + missing);
  const py::object scalar = Borrowed(gNumpy.LongDoubleType)(Item);
  Extended value = 0;
  PyArray_ScalarAsCtype(scalar.ptr(), &value);
  if (!std::isfinite(value)) RaiseNonFinite(value, Name, Index);
  return ExactDecimalText(value);
}

// Where numpy could not convert Input: a missing value among its items is named.
void NameNone(py::handle Input, const TName& Name) {
  const auto items = ItemsOf(Input);
  if (!items) return;
  std::size_t i = 0;
  for (const py::handle item : *items) {
    if (const std::string missing = MissingItem(item); !missing.empty())
      throw py::value_error(Name.At(i) + " is " + missing);
    ++i;
  }
}

// numpy takes datetime64 and timedelta64 values as counts of their unit (nanoseconds for
// pandas' times), which no fit of them means: they are refused, with how to make numbers.
void RefuseTimes(py::handle Input, const TName& Name) {
  char kind = 0;
  if (PyArray_Check(Input.ptr())) {
    kind = PyArray_DESCR(reinterpret_cast<PyArrayObject*>(Input.ptr()))->kind;
  } else if (PyList_Check(Input.ptr()) || PyTuple_Check(Input.ptr())) {
    if (PySequence_Size(Input.ptr()) > 0) {
      const py::object first = Steal(PySequence_GetItem(Input.ptr(), 0));
      if (PyArray_IsScalar(first.ptr(), Datetime)) kind = 'M';
      if (PyArray_IsScalar(first.ptr(), Timedelta)) kind = 'm';
    }
  } else if (PyObject_HasAttrString(Input.ptr(), "dtype")) {  // a pandas Series or Index
    const py::object dtype = Input.attr("dtype");
    if (PyObject_HasAttrString(dtype.ptr(), "kind")) {
      const py::object k = dtype.attr("kind");
      if (PyUnicode_Check(k.ptr()) && PyUnicode_GetLength(k.ptr()) == 1)
        kind = static_cast<char>(PyUnicode_ReadChar(k.ptr(), 0));
    }
  }
  if (kind != 'M' && kind != 'm') return;
  const std::string name = Name.Array;
  throw py::type_error(name + " holds " + (kind == 'M' ? "datetime64" : "timedelta64") +
                       " values, which fit as no number: convert them first, e.g. (" + name +
                       " - " + name + "[0]) / numpy.timedelta64(1, 'D') for days");
}

}  // namespace

std::string TName::At(std::size_t Index) const {
  std::string text = std::string(Array) + "[" + std::to_string(Index);
  if (Column >= 0) text += ", " + std::to_string(Column);
  return text + "]";
}

void ImportNumpy() {
  if (_import_array() < 0) throw py::error_already_set();
  gNumpy.LongDouble = PyArray_DescrFromType(NPY_LONGDOUBLE);
  const py::module_ numpy = py::module_::import("numpy");
  gNumpy.LongDoubleType = py::object(numpy.attr("longdouble")).release().ptr();
  gNumpy.AsArray = py::object(numpy.attr("asarray")).release().ptr();
  gNumpy.Array = py::object(numpy.attr("array")).release().ptr();
}

py::handle Borrowed(PyObject* Object) { return py::handle(Object); }

py::object Steal(PyObject* Object) {
  if (Object == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(Object);
}

std::string TypeName(py::handle Object) { return Py_TYPE(Object.ptr())->tp_name; }

py::object Scalar(Extended Value) {
  return Steal(PyArray_Scalar(&Value, gNumpy.LongDouble, nullptr));
}

py::object OptionalScalar(const std::optional<Extended>& Value) {
  return Value ? Scalar(*Value) : py::none();
}

// A new one-dimensional numpy.longdouble array of Count entries, uninitialised. Its size is
// weighed against the units' own work limit first (EOutOfMemory).
py::object NewVector(std::int32_t Count) {
  checked::ReserveWork(Count, sizeof(Extended));
  npy_intp dims[1] = {Count};
  Py_INCREF(gNumpy.LongDouble);  // PyArray_NewFromDescr steals it
  return Steal(PyArray_NewFromDescr(&PyArray_Type, gNumpy.LongDouble, 1, dims, nullptr, nullptr, 0,
                                    nullptr));
}

py::object ReadOnly(py::object Array, bool Owned) {
  auto* a = reinterpret_cast<PyArrayObject*>(Array.ptr());
  if (!PyArray_ISWRITEABLE(a)) return Array;
  if (Owned) {
    PyArray_CLEARFLAGS(a, NPY_ARRAY_WRITEABLE);
    return Array;
  }
  py::object view = Steal(PyArray_View(a, nullptr, nullptr));
  PyArray_CLEARFLAGS(reinterpret_cast<PyArrayObject*>(view.ptr()), NPY_ARRAY_WRITEABLE);
  return view;
}

py::object ReadOnlyView(py::handle Array) {
  py::object view =
      Steal(PyArray_View(reinterpret_cast<PyArrayObject*>(Array.ptr()), nullptr, nullptr));
  PyArray_CLEARFLAGS(reinterpret_cast<PyArrayObject*>(view.ptr()), NPY_ARRAY_WRITEABLE);
  return view;
}

py::object VectorOf(std::span<const Extended> Values) {
  py::object array = NewVector(static_cast<std::int32_t>(Values.size()));
  std::copy(Values.begin(), Values.end(),
            static_cast<Extended*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(array.ptr()))));
  return array;
}

std::span<const Extended> ValuesOf(py::handle Array) {
  auto* a = reinterpret_cast<PyArrayObject*>(Array.ptr());
  return {static_cast<const Extended*>(PyArray_DATA(a)),
          static_cast<std::size_t>(PyArray_DIM(a, 0))};
}

TMethod MethodOf(py::handle Method) {
  if (!PyUnicode_Check(Method.ptr()))
    throw py::type_error("method must be a str, not " + TypeName(Method));
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(Method.ptr(), &size);
  if (text == nullptr) throw py::error_already_set();
  if (const auto method = MethodNamed({text, static_cast<std::size_t>(size)})) return *method;
  throw py::value_error(
      "method must be 'normal-equations', 'power-sums', 'orthogonal' or "
      "'exact', not " +
      py::repr(Method).cast<std::string>());
}

// A positive count of at most 2^31 - 1 from anything Python takes as an integer.
std::int32_t CountOf(py::handle Value, const char* Name) {
  PyObject* index = PyNumber_Index(Value.ptr());
  if (index == nullptr) {
    PyErr_Clear();
    throw py::type_error(std::string(Name) + " must be an integer, not " + TypeName(Value));
  }
  const py::object owned = Steal(index);
  int overflow = 0;
  const long long count = PyLong_AsLongLongAndOverflow(index, &overflow);
  if (overflow < 0 || (overflow == 0 && count < 1))
    throw py::value_error(std::string(Name) + " must be positive, not " +
                          py::str(owned).cast<std::string>());
  if (overflow > 0 || count > kMaxCount)  // beyond a 32-bit count
    RaiseIntOverflow(std::string(Name) + " must be at most " + std::to_string(kMaxCount) +
                     ", not " + py::str(owned).cast<std::string>());
  return static_cast<std::int32_t>(count);
}

void CheckCount(Py_ssize_t Count, const TName& Name) {
  if (Count > kMaxCount)
    RaiseIntOverflow(std::string(Name.Array) + " has " + std::to_string(Count) +
                     " values; at most " + std::to_string(kMaxCount) + " are taken");
}

py::object ExtendedVector(py::handle Input, const TName& Name, bool Copy) {
  if (IsExtendedVector(Input.ptr())) {
    CheckCount(PyArray_DIM(reinterpret_cast<PyArrayObject*>(Input.ptr()), 0), Name);
    if (Copy)
      return Steal(PyArray_NewCopy(reinterpret_cast<PyArrayObject*>(Input.ptr()), NPY_CORDER));
    return py::reinterpret_borrow<py::object>(Input);
  }
  RefuseTimes(Input, Name);
  if (const Py_ssize_t length = PyObject_Length(Input.ptr()); length >= 0)
    CheckCount(length, Name);
  else
    PyErr_Clear();  // no length: numpy says what it makes of it
  py::dict options;
  options["dtype"] = Borrowed(reinterpret_cast<PyObject*>(gNumpy.LongDouble));
  options["order"] = "C";
  py::object array;
  try {
    // numpy.array copies, converting straight into its new array where it converts at all.
    array = Borrowed(Copy ? gNumpy.Array : gNumpy.AsArray)(Input, **options);
  } catch (py::error_already_set& e) {
    if (e.matches(PyExc_TypeError) || e.matches(PyExc_ValueError)) NameNone(Input, Name);
    throw;
  }
  auto* a = reinterpret_cast<PyArrayObject*>(array.ptr());
  if (PyArray_NDIM(a) != 1) {
    const bool wholeY = std::string_view(Name.Array) == "y" && Name.Column < 0;
    throw py::type_error(std::string(Name.Array) + " must be " +
                         (wholeY ? "one- or two-dimensional" : "one-dimensional") + ", not " +
                         std::to_string(PyArray_NDIM(a)) + "-dimensional");
  }
  if (!IsExtendedVector(array.ptr()))  // a contiguous array of another alignment
    array = Borrowed(gNumpy.Array)(array, **options);
  CheckCount(PyArray_DIM(reinterpret_cast<PyArrayObject*>(array.ptr()), 0), Name);
  return array;
}

void NameNonFinite(py::handle Input, std::span<const Extended> Values, const TName& Name) {
  const std::size_t i = FirstNonFinite(Values);
  if (i == Values.size()) return;
  // numpy makes a None a NaN.
  if (const auto items = ItemsOf(Input); items && i < items->size())
    if (const std::string missing = MissingItem((*items)[i]); !missing.empty())
      throw py::value_error(Name.At(i) + " is " + missing);
  RaiseNonFinite(Values[i], Name, i);
}

void CheckSameLength(std::size_t X, std::size_t Y, const char* Other) {
  if (X != Y)
    throw py::type_error(std::string("x and ") + Other + " must have the same length, not " +
                         std::to_string(X) + " and " + std::to_string(Y));
}

std::optional<py::object> TwoDimensional(py::handle Y) {
  if (PyArray_Check(Y.ptr())) {
    if (PyArray_NDIM(reinterpret_cast<PyArrayObject*>(Y.ptr())) != 2) return std::nullopt;
    return py::reinterpret_borrow<py::object>(Y);
  }
  if (!(PyList_Check(Y.ptr()) || PyTuple_Check(Y.ptr()))) {
    // A pandas DataFrame, or another array-like of two dimensions that says so.
    if (!PyObject_HasAttrString(Y.ptr(), "ndim") || !PyObject_HasAttrString(Y.ptr(), "__array__"))
      return std::nullopt;
    const py::object ndim = Y.attr("ndim");
    if (!PyLong_Check(ndim.ptr()) || ndim.cast<long>() != 2) return std::nullopt;
    py::object array = Borrowed(gNumpy.AsArray)(Y);
    if (PyArray_NDIM(reinterpret_cast<PyArrayObject*>(array.ptr())) != 2) return std::nullopt;
    return array;
  }
  if (PySequence_Size(Y.ptr()) < 1) return std::nullopt;
  const py::object first = Steal(PySequence_GetItem(Y.ptr(), 0));
  if (!(PyList_Check(first.ptr()) || PyTuple_Check(first.ptr()) || PyArray_Check(first.ptr())))
    return std::nullopt;
  py::object array = Borrowed(gNumpy.AsArray)(Y);
  if (PyArray_NDIM(reinterpret_cast<PyArrayObject*>(array.ptr())) != 2) return std::nullopt;
  return array;
}

py::object ColumnOf(py::handle Array, std::int64_t Column) {
  const py::object index =
      py::make_tuple(py::slice(py::none(), py::none(), py::none()), py::int_(Column));
  return Steal(PyObject_GetItem(Array.ptr(), index.ptr()));
}

std::optional<py::object> ColumnOrderCopy(py::handle Array) {
  const char kind = PyArray_DESCR(reinterpret_cast<PyArrayObject*>(Array.ptr()))->kind;
  if (kind == 'M' || kind == 'm') return std::nullopt;
  py::dict options;
  options["dtype"] = Borrowed(reinterpret_cast<PyObject*>(gNumpy.LongDouble));
  options["order"] = "F";
  try {
    return Borrowed(gNumpy.Array)(Array, **options);
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_TypeError) && !e.matches(PyExc_ValueError)) throw;
    return std::nullopt;
  }
}

bool HoldsText(py::handle Input) {
  if (const auto items = ItemsOf(Input))
    for (const py::handle item : *items) {
      if (PyUnicode_Check(item.ptr())) return true;
      if (PyLong_CheckExact(item.ptr())) {
        // 64 bits fit a numpy.longdouble's significand; beyond, an int is read in full.
        const std::size_t bits = _PyLong_NumBits(item.ptr());
        if (bits == static_cast<std::size_t>(-1)) throw py::error_already_set();
        if (bits > 64) return true;
      }
    }
  return false;
}

std::vector<std::string> TextsOf(py::handle Input, const TName& Name) {
  std::vector<std::string> texts;
  if (const auto items = ItemsOf(Input)) {
    CheckCount(static_cast<Py_ssize_t>(items->size()), Name);
    texts.reserve(items->size());
    std::size_t i = 0;
    for (const py::handle item : *items) texts.push_back(TextOf(item, Name, i++));
  } else {
    const py::object vector = ExtendedVector(Input, Name);
    const auto values = ValuesOf(vector);
    texts.reserve(values.size());
    for (const Extended v : values) texts.push_back(ExactDecimalText(v));
  }
  return texts;
}

}  // namespace quillon::python
