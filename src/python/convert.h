// Conversion between Python and the units: numpy.longdouble scalars and arrays of the
// extended reals, the arguments polyfit() takes, and decimal texts for the exact fit.
#pragma once

#include "fit.h"

#include <quillon/Support.h>

#include <pybind11/pybind11.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillon::python {

namespace py = pybind11;

inline constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

// Loads numpy's C API and keeps the numpy objects the conversions use, for the life of the
// interpreter. Called once, when the module loads.
void ImportNumpy();

py::handle Borrowed(PyObject* Object);
// A new reference as an object; a null one raises the Python error already set.
py::object Steal(PyObject* Object);
std::string TypeName(py::handle Object);

// Extended reals to Python: a numpy.longdouble scalar, None for an empty optional, and
// new one-dimensional numpy.longdouble arrays (their size weighed against the units' work
// limit first, EOutOfMemory).
py::object Scalar(Extended Value);
py::object OptionalScalar(const std::optional<Extended>& Value);
py::object NewVector(std::int32_t Count);  // uninitialised
py::object VectorOf(std::span<const Extended> Values);

// Array, made read-only when it is not anyone else's (Owned), else a read-only view of it.
py::object ReadOnly(py::object Array, bool Owned);

// A read-only view of Array, which its holder hands out: numpy lets nobody make a view of a
// read-only array writable.
py::object ReadOnlyView(py::handle Array);

// What an input is called in messages: "x", "y" or "w", and for a column of a
// two-dimensional y, its index.
struct TName {
  const char* Array = "x";
  std::int64_t Column = -1;

  std::string At(std::size_t Index) const;  // "x[5]", or "y[5, 2]" for a column
};

// The values of an array that ExtendedVector made or accepted.
std::span<const Extended> ValuesOf(py::handle Array);

// The method named by a str; TypeError or ValueError naming what was given.
TMethod MethodOf(py::handle Method);

// A positive count of at most 2^31 - 1 from anything Python takes as an integer; TypeError,
// ValueError, or quillon.IntOverflowError beyond 32 bits ("Integer overflow: terms must be
// at most 2147483647, not 2147483648").
std::int32_t CountOf(py::handle Value, const char* Name);

// The number of terms of a call that takes numpy's deg or quillon's terms, one of them:
// TypeError for both or neither, and CountOf's errors ("deg must be non-negative, not -1").
// Function names the call in the messages ("polyfit").
std::int32_t TermsOfCall(const char* Function, py::handle Deg, py::handle Terms);

// More values than a 32-bit NumPoints holds raise quillon.IntOverflowError naming the
// input, before any conversion.
void CheckCount(Py_ssize_t Count, const TName& Name);

// The input as an extended vector: the caller's own array when the units can read it
// there (one-dimensional, C-contiguous, aligned, native numpy.longdouble), otherwise
// numpy.asarray(Input, dtype=numpy.longdouble, order="C"), whose errors pass unchanged but
// for a missing value among the items: ValueError "x[3] is None" ("is NA", "is NaT").
// With Copy, always a new array of the module's own: the caller's array copied, or
// converted straight into it. datetime64 and timedelta64 values, which numpy would take as
// counts of their unit, raise TypeError.
py::object ExtendedVector(py::handle Input, const TName& Name, bool Copy = false);

// Raises ValueError naming the first NaN or infinity among Values, ExtendedVector's
// conversion of Input: "x[5] is NaN" ("is inf", "is -inf"; "is None" where Input held a
// None, which numpy made a NaN). Every unit fails on such a value, so the fits look for
// one only when the unit has failed, and a fit that succeeds pays nothing for the scan.
void NameNonFinite(py::handle Input, std::span<const Extended> Values, const TName& Name);

void CheckSameLength(std::size_t X, std::size_t Y, const char* Other = "y");

// y as a two-dimensional array when it is one (an array of two dimensions, a pandas
// DataFrame or another array-like whose ndim is 2, or a list or tuple whose first item is a
// list, tuple or array), else std::nullopt.
std::optional<py::object> TwoDimensional(py::handle Y);

// Column j of a two-dimensional array, a view.
py::object ColumnOf(py::handle Array, std::int64_t Column);

// A two-dimensional array as a new numpy.longdouble array in column order, each column
// contiguous: numpy.array(Array, dtype=numpy.longdouble, order="F"); std::nullopt where
// numpy cannot convert it (the columns then say why, one by one) or it holds times.
std::optional<py::object> ColumnOrderCopy(py::handle Array);

// True for an array-like of str or of objects of which one item at least is a str, or a
// Python int beyond 64 bits, which no numpy.longdouble holds (a list, a tuple, an array, or
// anything numpy.asarray makes a one-dimensional array of str or objects of, such as a
// pandas Series): the exact fit then reads every input as texts, each int in full.
bool HoldsText(py::handle Input);

// The decimal texts the exact fit reads: a str as it is, an int in full, any other value
// converted to numpy.longdouble and written at its exact binary value. A None, NaN or
// infinity among them raises ValueError naming it, as ExtendedVector does.
std::vector<std::string> TextsOf(py::handle Input, const TName& Name);

}  // namespace quillon::python
