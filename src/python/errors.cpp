/*
 * Creates the module's exception and warning classes, keeps them in a file-wide table, and
 * registers a pybind11 translator that turns each C++ error kind escaping a binding into its
 * Python class with the C++ message. InitErrors must run before any Raise, Set or Warn function,
 * because those read the table, whose entries stay null until AddErrors fills them. Data errors go
 * through SetDataError, which builds the DataError instance and sets its file, line, column and
 * field attributes before making it the current exception. The Warn functions issue warnings and
 * turn a warning that the warnings filter made an error into py::error_already_set.
 */
#include "errors.h"

#include "convert.h"

#include "engine/data_file.h"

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
  PyObject* Data = nullptr;
  PyObject* AccuracyWarning = nullptr;
  PyObject* DataWarning = nullptr;
};
// Filled once by AddErrors; each entry is the new reference PyErr_NewExceptionWithDoc returned,
// owned here, so the module's own reference is not the only one.
TErrorTypes gErrors;

// The qualified name gives each class the module quillon in its repr; Bases is one class or a
// tuple of them. On failure Python's error is already set, so it is rethrown as error_already_set.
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
  // A tuple makes MathError both a quillon.Error and an ArithmeticError, so either except clause
  // catches it; the new class keeps its own reference to its bases, so the tuple may go when this
  // scope ends.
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
  // RangeError and IntOverflowError derive from Error alone, not from MathError, so except
  // MathError does not catch them.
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
  const py::object dataBases = Steal(PyTuple_Pack(2, e.Error, PyExc_ValueError));
  e.Data = AddError(Module, "DataError",
                    "A data file that cannot be read as one, or is not what a data file must be: "
                    "'data.csv, line 5, column 2: expected a number for y, found \"1,5\"; use "
                    "decimal=\',\''. Its attributes file, line, column (None where the fault is "
                    "the whole file or line) and field (the field as it stands, or None) say "
                    "where; the message ends with the keywords that would read the file. Also a "
                    "ValueError.",
                    dataBases.ptr());
  // Both warnings derive from UserWarning only, not from quillon.Error, so the warnings filter
  // governs them and except quillon.Error never sees them.
  e.AccuracyWarning = AddError(
      Module, "AccuracyWarning",
      "Issued (a UserWarning, as numpy's RankWarning) when a fit is expected to keep fewer "
      "than 6 correct digits of its coefficients; the message names the method that would "
      "do better. Silence it with the warnings module.",
      PyExc_UserWarning);
  e.DataWarning = AddError(Module, "DataWarning",
                           "Issued (a UserWarning) for what a data file holds that is no fault "
                           "but may not be what was meant: a row-name column that holds "
                           "numbers, left out.",
                           PyExc_UserWarning);

  // Catch clauses are tried in order, so a kind listed earlier is matched before any kind listed
  // after it. An exception that matches none leaves the lambda, and pybind11 then passes it to the
  // next translator.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      // A null exception_ptr rethrows nothing, and no Python error is set.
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
    } catch (const EDataError& x) {
      // DataError is not set with PyErr_SetString, so that its location attributes are filled as
      // well.
      SetDataError(x.Fault(), x.what());
    } catch (const EQuillonError& x) {
      PyErr_SetString(gErrors.Error, x.what());
    } catch (const std::bad_alloc&) {
      // An allocation failure from the standard library gets the same message as the engine's own
      // out-of-memory error.
      PyErr_SetString(gErrors.OutOfMemory, EOutOfMemory().what());
    }
  });
}

}  // namespace

// The message is the default EIntOverflow text, a colon, and What.
void RaiseIntOverflow(const std::string& What) {
  PyErr_SetString(gErrors.IntOverflow, (std::string(EIntOverflow().what()) + ": " + What).c_str());
  throw py::error_already_set();
}

// SetDataError sets the exception; throwing error_already_set hands it to pybind11 unchanged.
void RaiseDataError(const TDataFault& Fault, const std::string& Message) {
  SetDataError(Fault, Message);
  throw py::error_already_set();
}

// Builds the instance itself, rather than passing a message string, so that the attributes are set
// before the exception becomes current.
void SetDataError(const TDataFault& Fault, const std::string& Message) {
  // The engine's texts are printable UTF-8; a byte that is not would become U+FFFD.
  const auto text = [](const std::string& Text) -> py::object {
    // An empty text becomes None, so an empty File or Field means the fault has no file or no
    // field.
    if (Text.empty()) return py::none();
    return Steal(
        PyUnicode_DecodeUTF8(Text.data(), static_cast<Py_ssize_t>(Text.size()), "replace"));
  };
  const auto number = [](std::int64_t Value) -> py::object {
    return Value > 0 ? py::object(py::int_(Value)) : py::object(py::none());
  };
  // Calls the DataError class with the message, so str() of the exception is Message.
  const py::object error = py::handle(gErrors.Data)(text(Message));
  error.attr("file") = text(Fault.File);
  error.attr("line") = number(Fault.Line);
  error.attr("column") = number(Fault.Column);
  error.attr("field") = text(Fault.Field);
  PyErr_SetObject(gErrors.Data, error.ptr());
}

void WarnData(const std::string& Message) {
  // A stack level of 1 points the warning at the caller of the binding. PyErr_WarnEx returns a
  // negative value when the filter turned the warning into an exception, which is then already
  // set.
  if (PyErr_WarnEx(gErrors.DataWarning, Message.c_str(), 1) < 0) throw py::error_already_set();
}

void WarnAccuracy(const std::string& Message) {
  if (PyErr_WarnEx(gErrors.AccuracyWarning, Message.c_str(), 1) < 0)
    throw py::error_already_set();  // the warning was made an error
}

// The only entry point; every other function here relies on the table it fills.
void InitErrors(py::module_& Module) { AddErrors(Module); }

}  // namespace quillon::python
