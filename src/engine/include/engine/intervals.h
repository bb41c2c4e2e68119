// Intervals of a least-squares fit at a level: of its coefficients (R's confint) and of its
// curve at any x (R's predict with interval = "confidence" or "prediction").
//
// With s the residual standard deviation on df degrees of freedom, q = t_df((1 + level) / 2)
// Student's quantile, sd(c_j) the coefficients' standard deviations (engine/statistics.h)
// and f(x) = vᵀ·(Vᵀ·diag(w²)·V)⁻¹·v for v = (1, x, x², ...), the variance of the fitted
// value over s²:
//   coefficient j:      c_j ± q·sd(c_j)
//   confidence band:    ŷ(x) ± q·s·√f(x)        (where the curve lies)
//   prediction band:    ŷ(x) ± q·s·√(1 + f(x))  (where a new point of weight 1 lies)
// ŷ(x) and f(x) come from the fit's own orthogonal basis (EvaluateOrthogonalCurve), never
// from its coefficients in powers of x, which cancel where x is a calendar year. With
// weights, s is that of the weighted fit, the residual scale of a point of weight 1: the
// prediction band is that of a new point of weight 1, as R's predict.lm gives it with its
// default weights of 1 for new data. Where x has fewer distinct values than terms, the
// intervals are those of the fit of as many terms as there are values, as R's are (an
// aliased coefficient has none).
//
// Undefined (empty) where df = 0: s and q are. Boost.Math gives the quantile in extended
// precision.
#pragma once

#include "engine/statistics.h"

#include <quillon/Support.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Raised (EMathError) by every routine here for a level that is not above 0 and below 1;
// each front end checks its own option or keyword first, in its own words.
inline constexpr std::string_view kLevelMessage = "the level must be above 0 and below 1";
void CheckLevel(Extended Level);

// The half-widths of the bands at a point of variance factor Factor (f(x)): q·(s·√f) and
// (q·s)·√(1 + f). One formula for every front end, so that they agree to the last bit.
Extended ConfidenceHalfWidth(Extended Quantile, Extended Sigma, Extended Factor);
Extended PredictionHalfWidth(Extended Quantile, Extended Sigma, Extended Factor);

// t with P(|T| <= t) = Level for Student's T with Df degrees of freedom; empty for Df <= 0.
std::optional<Extended> StudentQuantile(Extended Level, std::int64_t Df);

struct TCoefficientIntervals {
  Extended Level = 0;
  std::optional<Extended> Quantile;                   // q
  std::vector<std::optional<Extended>> Lower, Upper;  // one per term; empty where undefined
};

// R's confint of the least-squares statistics' coefficients.
TCoefficientIntervals CoefficientIntervals(const TFitStatistics& Figures, Extended Level);

enum class TBand : std::uint8_t { Confidence, Prediction };

// The fitted values of the least-squares fit at X into Values, and, where Band is given and
// the fit has residual degrees of freedom, the band's ends into Lower and Upper; returns
// whether they were written. Values, and with a band Lower and Upper, hold X.size() reals,
// else ERangeError. A value beyond the extended range raises EOverflow, a non-finite x
// EInvalidOp (EvaluateOrthogonalCurve).
bool PredictCurve(const TLeastSquaresStatistics& Fit, std::span<const Extended> X,
                  std::optional<TBand> Band, Extended Level, std::span<Extended> Values,
                  std::span<Extended> Lower, std::span<Extended> Upper);

// Both bands and the standard error of the fitted value at one x, as a report lists them.
struct TPrediction {
  Extended X = 0, Fit = 0;
  std::optional<Extended> StandardError;  // s·√f(x)
  std::optional<Extended> ConfidenceLower, ConfidenceUpper, PredictionLower, PredictionUpper;
};

struct TIntervals {
  TCoefficientIntervals Coefficients;
  std::int64_t ResidualDegreesOfFreedom = 0;
  std::vector<TPrediction> Predictions;
};

// The coefficients' intervals and a prediction at each of X, at Level.
TIntervals Intervals(const TLeastSquaresStatistics& Fit, Extended Level,
                     std::span<const Extended> X);

}  // namespace quillon
