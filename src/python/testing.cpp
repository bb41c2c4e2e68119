// The hooks of the tests and the benchmark, apart from the package's interface: the
// submodule _quillon._testing, which quillon/_testing.py re-exports. Nothing here is
// documented for users or reached from quillon's own names.
#include "convert.h"
#include "results.h"
#include "run.h"

#include "engine/data_file.h"

#include <quillon/Support.h>

#include <new>
#include <string>

namespace quillon::python {
namespace {

// Raises a C++ error kind by its name, through the translation every fit's errors take.
void RaiseErrorPy(const std::string& Kind, const std::string& Message) {
  if (Kind == "EQuillonError") throw EQuillonError(Message);
  if (Kind == "EMathError") throw EMathError(Message);
  if (Kind == "EDataError") throw EDataError(Message);
  if (Kind == "EZeroDivide") throw EZeroDivide();
  if (Kind == "EInvalidOp") throw EInvalidOp();
  if (Kind == "EOverflow") throw EOverflow();
  if (Kind == "ERangeError") throw ERangeError();
  if (Kind == "EIntOverflow") throw EIntOverflow();
  if (Kind == "EOutOfMemory") throw EOutOfMemory();
  if (Kind == "std::bad_alloc") throw std::bad_alloc();
  throw py::value_error("no such error kind: " + Kind);
}

// Seconds per call of the bare unit, the inputs converted as polyfit converts them.
double UnitSecondsPy(py::handle X, py::handle Y, py::handle Terms, py::handle Method,
                     py::handle Repeats) {
  const TMethod method = MethodOf(Method);
  const std::int32_t terms = CountOf(Terms, "terms");
  const std::int32_t repeats = CountOf(Repeats, "repeats");
  const py::object x = ExtendedVector(X, TName{"x"});
  const py::object y = ExtendedVector(Y, TName{"y"});
  const auto xs = ValuesOf(x);
  const auto ys = ValuesOf(y);
  CheckSameLength(xs.size(), ys.size());
  py::gil_scoped_release release;
  return UnitSeconds(method, xs, ys, static_cast<std::int32_t>(xs.size()), terms, repeats);
}

}  // namespace

void InitTesting(py::module_& Module) {
  py::module_ hooks = Module.def_submodule(
      "_testing", "Hooks of quillon's tests and benchmark; no part of the package's interface.");
  hooks.def("_raise_error", &RaiseErrorPy, py::arg("kind"), py::arg("message") = "",
            "_raise_error(kind, message='')\n--\n\nRaises the C++ error kind of that name "
            "('EMathError', 'EZeroDivide', ..., 'std::bad_alloc'; message for EQuillonError, "
            "EMathError and EDataError) through the translation every fit's errors take.");
  hooks.def("_cpp_seconds", &UnitSecondsPy, py::arg("x"), py::arg("y"), py::arg("terms"),
            py::arg("method") = "normal-equations", py::arg("repeats") = 1,
            "_cpp_seconds(x, y, terms, method='normal-equations', repeats=1)\n--\n\nSeconds "
            "per call of the bare C++ unit on x and y (converted as polyfit converts them), "
            "averaged over `repeats` calls, the GIL released.");
  hooks.def(
      "_abandoned_workers", [] { return AbandonedWorkers(); },
      "_abandoned_workers()\n--\n\nHow many fits abandoned by an interrupt are still running.");
  hooks.def(
      "_workers_stopped_by_cancel", [] { return WorkersStoppedByCancel(); },
      "_workers_stopped_by_cancel()\n--\n\nHow many fits on a worker thread have ended on "
      "their cancel flag.");
}

}  // namespace quillon::python
