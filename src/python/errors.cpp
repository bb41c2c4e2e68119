#include "errors.h"

#include "convert.h"

#include <quillon/Support.h>

#include <string>

namespace quillon::python {
namespace {

namespace py = pybind11;

// The exception types, kept for the life of the interpreter (never released: a static
// py::object would be destroyed after the interpreter is gone).
struct TErrorTypes {
  PyObject* Error = nullptr;
  PyObject* Math = nullptr;
  PyObject* ZeroDivide = nullptr;
  PyObject* InvalidOp = nullptr;
  PyObject* FloatOverflow = nullptr;
  PyObject* Range = nullptr;
  PyObject* IntOverflow = nullptr;
  PyObject* OutOfMemory = nullptr;
  PyObject* AccuracyWarning = nullptr;
};
TErrorTypes gErrors;

PyObject* AddError(py::module_& Module, const char* Name, const char* Doc, PyObject* Bases) {
  const std::string qualified = std::string("quillon.") + Name;
  PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), Doc, Bases, nullptr);
  if (type == nullptr) throw py::error_already_set();
  Module.add_object(Name, py::handle(type));  // the module takes a reference of its own
  return type;
}

void AddErrors(py::module_& Module) {
  TErrorTypes& e = gErrors;
  e.Error = AddError(Module, "Error",
                     "Base of every error the fitting units raise; str() is the unit's message.",
                     PyExc_Exception);
  const py::object mathBases = Steal(PyTuple_Pack(2, e.Error, PyExc_ArithmeticError));
  e.Math = AddError(Module, "MathError",
                    "A fitting routine's bad argument or singular system; the message names the "
                    "routine, e.g. 'PolyFit called with less than two points'. Also an "
                    "ArithmeticError.",
                    mathBases.ptr());
  e.ZeroDivide =
      AddError(Module, "ZeroDivideError",
               "A floating-point division by zero: 'Floating point division by zero'.", e.Math);
  e.InvalidOp = AddError(Module, "InvalidOpError",
                         "An invalid floating-point operation (0/0, the root of a negative "
                         "number, a NaN or an infinity among the values): 'Invalid floating "
                         "point operation'.",
                         e.Math);
  e.FloatOverflow =
      AddError(Module, "FloatOverflowError",
               "A result beyond the extended range: 'Floating point overflow'.", e.Math);
  e.Range =
      AddError(Module, "RangeError",
               "An index outside a vector's or a matrix's bounds: 'Range check error'.", e.Error);
  e.IntOverflow = AddError(Module, "IntOverflowError",
                           "A count beyond 32 bits (more than 2147483647 points or terms): "
                           "'Integer overflow'.",
                           e.Error);
  const py::object memoryBases = Steal(PyTuple_Pack(2, e.Error, PyExc_MemoryError));
  e.OutOfMemory = AddError(Module, "OutOfMemoryError",
                           "A fit's work storage beyond the machine's memory or the process's "
                           "limits: 'Out of memory'. Also a MemoryError.",
                           memoryBases.ptr());
  e.AccuracyWarning = AddError(
      Module, "AccuracyWarning",
      "Issued (a UserWarning, as numpy's RankWarning) when a fit is expected to keep fewer "
      "than 6 correct digits of its coefficients; the message names the method that would "
      "do better. Silence it with the warnings module.",
      PyExc_UserWarning);

  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const EZeroDivide& x) {
      PyErr_SetString(gErrors.ZeroDivide, x.what());
    } catch (const EInvalidOp& x) {
      PyErr_SetString(gErrors.InvalidOp, x.what());
    } catch (const EOverflow& x) {
      PyErr_SetString(gErrors.FloatOverflow, x.what());
    } catch (const EMathError& x) {
      PyErr_SetString(gErrors.Math, x.what());
    } catch (const ERangeError& x) {
      PyErr_SetString(gErrors.Range, x.what());
    } catch (const EIntOverflow& x) {
      PyErr_SetString(gErrors.IntOverflow, x.what());
    } catch (const EOutOfMemory& x) {
      PyErr_SetString(gErrors.OutOfMemory, x.what());
    } catch (const EQuillonError& x) {
      PyErr_SetString(gErrors.Error, x.what());
    } catch (const std::bad_alloc&) {
      PyErr_SetString(gErrors.OutOfMemory, EOutOfMemory().what());
    }
  });
}

}  // namespace

void WarnAccuracy(const std::string& Message) {
  if (PyErr_WarnEx(gErrors.AccuracyWarning, Message.c_str(), 1) < 0)
    throw py::error_already_set();  // the warning was made an error
}

void InitErrors(py::module_& Module) { AddErrors(Module); }

}  // namespace quillon::python
