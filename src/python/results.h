// FitResult: what a fit returns to Python, its figures computed on first use, its pickled
// state and its plain-Python form (to_dict).
#pragma once

#include "fit.h"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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
  // The extended arrays fitted (W for a weighted fit); for the exact fit of decimal texts,
  // made from the texts on first use. An array Owned is the module's own copy, read-only;
  // any other is the caller's, handed out as a read-only view.
  py::object X, Y, W;
  bool XOwned = false, YOwned = false, WOwned = false;
  TTexts XTexts, YTexts, WTexts;
  bool Released = false;  // release_data() dropped the arrays and the texts
  // Filled on first use (the exact fit's statistics at once).
  std::optional<TNormalAnalysis> Analysis;
  std::optional<Extended> ExpectedDigits;  // the fit's own estimate, where the method gives one
  // The statistics of the least-squares problem (the exact fit's own for "exact"), and the
  // digits each figure is expected to keep.
  std::optional<std::optional<TFitStatistics>> Statistics;
  std::optional<TFitStatistics> StatisticsDigits;
  // The least-squares fit those statistics come from, with its curve in its own basis, for
  // predict(): filled on first use (for "exact" too, whose own statistics are kept apart);
  // null where a sum of squares leaves the extended range. Pickled (its curve and residual
  // scale) only once the data are released; else made again from them.
  std::optional<std::shared_ptr<const TLeastSquaresStatistics>> LeastSquares;
};

// The statistics of the least-squares problem (the exact fit's own for "exact"), computed on
// first use and kept; the least-squares fit itself, as kept in LeastSquares (null where it
// has no figures). Both raise ValueError where the data are released and nothing is kept.
const std::optional<TFitStatistics>& StatisticsOf(TPythonFit& Result);
const std::shared_ptr<const TLeastSquaresStatistics>& LeastSquaresOf(TPythonFit& Result);

// The trust figures of a normal-equation fit (the orthogonal fit's estimate too); the fit's
// own expected digits are kept in Result.
TTrust TrustOf(TPythonFit& Result);

// Binds FitResult and the hooks of the tests around it.
void InitResults(py::module_& Module);

// Binds polyfit, data_set and the benchmark's bare unit timing (polyfit.cpp).
void InitPolyFit(py::module_& Module);

// The result of an exact fit, its coefficients and statistics the nearest extended reals
// (polyfit.cpp); the data it keeps are for the caller to add.
TPythonFit FromExact(const TExactFit& Fit, std::int64_t NumPoints, std::int32_t NumTerms,
                     bool Weighted);

// Binds PowerSums (power_sums.cpp).
void InitPowerSums(py::module_& Module);

// Binds degree_table, DegreeTable and FitResult's confint and predict (degrees.cpp), after
// InitResults.
void InitDegrees(py::module_& Module);

}  // namespace quillon::python
