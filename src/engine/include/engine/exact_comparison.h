// How right a fit is: its values against the exact least-squares solution of its data.
#pragma once

#include "engine/fit_data.h"
#include "engine/trust.h"

#include <quillon/CurveFitExact.h>
#include <quillon/Support.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillon {

struct TFitReport;

// The exact least-squares solution of a run's data as written: from their decimals where
// the data have them (a built-in set's recovered from its values), else from the binary
// values. Empty, with the reason, where there is none (fewer distinct x values than
// terms, say). With a cancel flag, the exact fit is abandoned once the flag is set (by
// another thread): ECancelled ("ExactPolyFit: cancelled") passes, rather than becoming the
// solution's Error. Without one, the fit runs to its end.
struct TExactSolution {
  std::optional<TExactFit> Exact;
  std::string Error;
  bool FromDecimals = false;
  Extended Seconds = 0;  // how long ExactPolyFit took
};
TExactSolution SolveExactly(const TFitData& Data, std::int32_t NumTerms,
                            const std::atomic<bool>* Cancel = nullptr);

// How right a fit is: the exact least-squares solution of the data as written (from their
// decimals where the data have them, else from the binary values) and the number of
// correct significant digits of the fit's values against it (CorrectDigits: at most 19,
// 0 when not even the sign is right; the coefficients as CoefficientDigits counts them).
// The fit's R² is test 2's coefficient of determination and, for test 1, which returns
// none, the R² of the residuals its report lists (TFitReport::ResidualRSquared).
struct TExactComparison {
  std::optional<TExactFit> Exact;  // empty when it cannot be had
  std::string Error;               // then why (a singular system, say)
  bool FromDecimals = false;
  // The exact value the fit's correlation coefficient is compared with: sqrt(R²), with
  // the slope's sign for test 2's two-term r.
  std::optional<TExactReal> Correlation;
  std::optional<Extended> FittedRSquared;   // the fit's R² the digits are counted of
  std::vector<Extended> CoefficientDigits;  // one per coefficient (CoefficientDigits below)
  std::optional<Extended> WorstCoefficientDigits;
  std::optional<Extended> CorrelationDigits;
  std::optional<Extended> RSquaredDigits;
};

// The exact comparison of a report's fit with the exact solution of its data.
TExactComparison CompareWithExact(const TFitData& Data, const TFitReport& Report);
TExactComparison CompareWithExact(const TExactSolution& Solution, const TFitReport& Report);

// The correct digits of each of Coefs[0..Exact.size()-1] against the exact coefficients,
// each judged against its size (the larger of its own and a millionth of the largest term
// at Reach = max |x|, brought to its power: <quillon/Digits.h>), so that an exact zero
// such as the constant of y = 2x is not counted as no digit at all. A coefficient that is
// judged by its own size gets CorrectDigits: its relative error.
std::vector<Extended> CoefficientDigits(std::span<const Extended> Coefs,
                                        const std::vector<TExactReal>& Exact, Extended Reach);

// The fewest of those (19 for none).
Extended WorstCoefficientDigits(std::span<const Extended> Coefs,
                                const std::vector<TExactReal>& Exact, Extended Reach);

// max |X[i]| over the points (of non-zero weight where W is not empty): the Reach above.
Extended Reach(std::span<const Extended> X, std::span<const Extended> W, std::int32_t NumPoints);

}  // namespace quillon
