// Every method side by side on one run's data: the seed's two fits, the orthogonal fit and
// the exact reference, each scored against the exact least-squares solution of the data as
// written, with the digits each was expected to keep and the time one fit takes.
#pragma once

#include "engine/exact_comparison.h"
#include "engine/fit_data.h"
#include "engine/fit_method.h"

#include <quillon/Support.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct TMethodResult {
  TFitMethod Method = TFitMethod::NormalEquations;
  std::string Error;                 // the method failed: its message; nothing else is set
  std::vector<Extended> Coefs;       // Coefs[k] multiplies x^k
  std::optional<Extended> RSquared;  // the method's R² (see CompareMethods)
  std::optional<Extended> WorstCoefficientDigits, RSquaredDigits;  // against the exact solution
  std::optional<Extended> ExpectedDigits;
  Extended Seconds = 0;  // CPU-independent wall time of one fit, averaged over repetitions
};

struct TMethodComparison {
  bool FromDecimals = false;  // the exact solution is that of the decimals as written
  // The data's weights were taken (TFitData::W): the orthogonal and exact rows are the
  // weighted fits, and the normal-equation fits, which take none, are errors
  // (NoWeightsMessage: "PolyFit takes no weights").
  bool Weighted = false;
  std::string ExactError;              // why there is no exact solution; then no digits are counted
  std::vector<TMethodResult> Methods;  // in the order of kFitMethods
  const TMethodResult* Find(TFitMethod Method) const;
};

// Runs every method on the data with NumTerms terms and scores it against Solution. The R²
// of a method is the one it gives: PolynomialCurveFit's determination, the orthogonal fit's
// from its factorisation (LeastSquaresStatistics), the exact R²; for PolyFit, which gives
// none, that of the residuals of its polynomial (FitStatistics). With fewer distinct x
// values than terms no method has one answer: every row is the error RankMessage. Each floating fit
// is repeated until about MinSeconds have passed (once at least) to time it; the exact
// method's time is Solution's. Never throws for what the data or a fit do.
TMethodComparison CompareMethods(const TFitData& Data, std::int32_t NumTerms,
                                 const TExactSolution& Solution, Extended MinSeconds = 0.02L);

}  // namespace quillon
