// The extension module quillon._quillon: the fitting units on numpy's extended type, which
// the package quillon (quillon/__init__.py) re-exports.
//
// polyfit() copies its inputs into arrays of its own (converted on the way where they need
// it), runs the unit with the GIL released (on a worker thread when long, so that Ctrl+C
// reaches Python) and returns a FitResult that holds the coefficients and those arrays. The
// statistics and the condition number are computed on first use from them, so a fit costs
// the unit's call, the copies and the accuracy estimate behind AccuracyWarning. The units' error
// kinds become the exceptions of a hierarchy rooted at quillon.Error, with the units' messages.
//
// One file a job: convert (Python and numpy to the units and back), polyfit (the call),
// figures (a result's figures computed on first use), state (a result as plain values and
// its pickled state), results (FitResult's binding), run (interruptible running), errors
// (the exception types), fit (the fits apart from Python), power_sums (PowerSums and the
// sums of files), files (polyfit_files and the reader's options), degrees (the degree table and the
// intervals), testing (the hooks of
// the tests, in the submodule _testing), and the bindings here.
#include "convert.h"
#include "errors.h"
#include "results.h"

#include <pybind11/pybind11.h>

#ifndef QUILLON_VERSION
#error "QUILLON_VERSION must be defined by the build"
#endif

namespace py = pybind11;

namespace quillon::python {
namespace {

constexpr const char* kModuleDoc = R"(The extension module of the package quillon, which
documents it and re-exports what it holds.)";

}  // namespace
}  // namespace quillon::python

PYBIND11_MODULE(_quillon, m) {
  using namespace quillon;
  using namespace quillon::python;

  ImportNumpy();

  // Each docstring begins with its own signature, which Python's inspect reads.
  py::options options;
  options.disable_function_signatures();
  m.doc() = kModuleDoc;
  m.attr("__version__") = QUILLON_VERSION;
  InitErrors(m);
  InitResults(m);
  InitPolyFit(m);
  InitPowerSums(m);
  InitFiles(m);
  InitDegrees(m);
  InitTesting(m);
}
