// FitResult: what a fit returns to Python. The type is here, with the entry points of the
// module's files: figures.h computes its figures on first use, state.h gives them in
// Python's forms and pickles them, results.cpp binds the class.
#pragma once

#include "fit.h"

#include "engine/data_file.h"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::python {

namespace py = pybind11;

using TTexts = std::shared_ptr<const std::vector<std::string>>;

// The result of a fit as Python sees it: the coefficients handed out, and what the lazy
// figures are computed from.
class TPythonFit {
 public:
  TMethod Method = TMethod::NormalEquations;
  std::int32_t NumTerms = 0;
  std::int64_t NumPoints = 0;  // beyond 32 bits only for a fit of PowerSums, which keeps no data
  bool Weighted = false;
  py::object Coef;              // the read-only numpy array handed out
  std::vector<Extended> Coefs;  // the same values, which the extras read
  std::optional<Extended> CorrCoef, RSquared;
  // The extended arrays fitted (W for a weighted fit, the weights' magnitudes), the module's
  // own read-only copies, handed out as read-only views; for the exact fit of decimal texts,
  // made from the texts on first use.
  py::object X, Y, W;
  TTexts XTexts, YTexts, WTexts;
  bool Released = false;  // release_data() dropped the arrays and the texts
  // Filled on first use (the exact fit's statistics at once).
  std::optional<TNormalAnalysis> Analysis;
  // The columns of a two-dimensional y share x and w, and so the analysis of their normal
  // equations: the first to need it computes it for all.
  std::shared_ptr<std::optional<TNormalAnalysis>> SharedAnalysis;
  std::optional<Extended> ExpectedDigits;  // the fit's own estimate, where the method gives one
  // The statistics of the least-squares problem (the exact fit's own for "exact"), and the
  // digits each figure is expected to keep.
  std::optional<std::optional<TFitStatistics>> Statistics;
  std::optional<TFitStatistics> StatisticsDigits;
  // The AccuracyWarning texts: the fit's, issued as it fitted (empty for none), and the
  // statistics', issued when they were computed (empty for none; unset before).
  std::string FitWarning;
  std::optional<std::string> StatisticsWarning;
  // The least-squares fit the statistics come from, with its curve in its own basis, for
  // predict(): filled on first use (for "exact" too, whose own statistics are kept apart);
  // null where a sum of squares leaves the extended range. Pickled (its curve and residual
  // scale) only once the data are released; else made again from them.
  std::optional<std::shared_ptr<const TLeastSquaresStatistics>> LeastSquares;
};

// Binds FitResult (results.cpp).
void InitResults(py::module_& Module);

// Binds polyfit and data_set (polyfit.cpp).
void InitPolyFit(py::module_& Module);

// The result of an exact fit, its coefficients and statistics the nearest extended reals
// (polyfit.cpp); the data it keeps are for the caller to add.
TPythonFit FromExact(const TExactFit& Fit, std::int64_t NumPoints, std::int32_t NumTerms,
                     bool Weighted);

// Binds PowerSums (power_sums.cpp).
void InitPowerSums(py::module_& Module);

// The exact fit of the rows of the files, in order, each at its path read with its options:
// each file read, summed and let go before the next (power_sums.cpp). Threads as
// PowerSums.add takes it. The notes of the files (a row-name column that holds numbers) are
// left in Notes.
py::object FitFiles(const std::vector<std::pair<std::string, TReadOptions>>& Files,
                    std::int32_t Terms, py::handle Threads, std::vector<TDataFault>& Notes);

// Binds polyfit_files, its arguments as pandas' read_csv names them (files.cpp).
void InitFiles(py::module_& Module);

// Binds degree_table, DegreeTable and FitResult's confint and predict (degrees.cpp), after
// InitResults.
void InitDegrees(py::module_& Module);

// Adds the submodule _testing, the hooks of the tests and the benchmark (testing.cpp), which
// the package's quillon/_testing.py re-exports.
void InitTesting(py::module_& Module);

}  // namespace quillon::python
