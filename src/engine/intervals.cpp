#include "engine/intervals.h"

#include <quillon/Checked.h>
#include <quillon/CurveFitOrthogonal.h>

#include <boost/math/distributions/students_t.hpp>

#include <cmath>
#include <exception>

namespace quillon {
namespace {

using checked::Add;
using checked::Mul;
using checked::Sqrt;
using checked::Sub;

}  // namespace

void CheckLevel(Extended Level) {
  if (!(Level > 0 && Level < 1)) throw EMathError(std::string(kLevelMessage));
}

Extended ConfidenceHalfWidth(Extended Quantile, Extended Sigma, Extended Factor) {
  return Mul(Quantile, Mul(Sigma, Sqrt(Factor)));
}

Extended PredictionHalfWidth(Extended Quantile, Extended Sigma, Extended Factor) {
  return Mul(Mul(Quantile, Sigma), Sqrt(Add(1, Factor)));
}

std::optional<Extended> StudentQuantile(Extended Level, std::int64_t Df) {
  CheckLevel(Level);
  if (Df <= 0) return std::nullopt;
  try {
    const boost::math::students_t_distribution<Extended> t(static_cast<Extended>(Df));
    const Extended q = boost::math::quantile(boost::math::complement(t, (1 - Level) / 2));
    if (!std::isfinite(q)) return std::nullopt;
    return q;
  } catch (const std::exception&) {
    return std::nullopt;  // Boost.Math cannot give it: undefined
  }
}

TCoefficientIntervals CoefficientIntervals(const TFitStatistics& Figures, Extended Level) {
  TCoefficientIntervals out;
  out.Level = Level;
  out.Quantile = StudentQuantile(Level, Figures.ResidualDegreesOfFreedom);
  const std::size_t terms = Figures.CoefficientStandardDeviations.size();
  out.Lower.assign(terms, std::nullopt);
  out.Upper.assign(terms, std::nullopt);
  if (!out.Quantile) return out;
  for (std::size_t j = 0; j < terms && j < Figures.Coefficients.size(); ++j) {
    const auto& c = Figures.Coefficients[j];
    const auto& sd = Figures.CoefficientStandardDeviations[j];
    if (!c || !sd) continue;
    try {
      const Extended half = Mul(*out.Quantile, *sd);
      out.Lower[j] = Sub(*c, half);
      out.Upper[j] = Add(*c, half);
    } catch (const EMathError&) {
      out.Lower[j] = out.Upper[j] = std::nullopt;  // beyond the extended range: undefined
    }
  }
  return out;
}

bool PredictCurve(const TLeastSquaresStatistics& Fit, std::span<const Extended> X,
                  std::optional<TBand> Band, Extended Level, std::span<Extended> Values,
                  std::span<Extended> Lower, std::span<Extended> Upper) {
  CheckLevel(Level);
  if (Band && (Lower.size() < X.size() || Upper.size() < X.size())) checked::RaiseRangeError();
  const auto& s = Fit.Figures.ResidualStandardDeviation;
  const std::optional<Extended> q = StudentQuantile(Level, Fit.Figures.ResidualDegreesOfFreedom);
  if (!Band || !s || !q) {
    EvaluateOrthogonalCurve(Fit.Curve, X, Values, {});
    return false;
  }
  // The factors go into Lower until the ends are formed.
  EvaluateOrthogonalCurve(Fit.Curve, X, Values, Lower);
  const bool prediction = *Band == TBand::Prediction;
  for (std::size_t i = 0; i < X.size(); ++i) {
    const Extended half =
        prediction ? PredictionHalfWidth(*q, *s, Lower[i]) : ConfidenceHalfWidth(*q, *s, Lower[i]);
    Lower[i] = Sub(Values[i], half);
    Upper[i] = Add(Values[i], half);
  }
  return true;
}

TIntervals Intervals(const TLeastSquaresStatistics& Fit, Extended Level,
                     std::span<const Extended> X) {
  TIntervals out;
  out.Coefficients = CoefficientIntervals(Fit.Figures, Level);
  out.ResidualDegreesOfFreedom = Fit.Figures.ResidualDegreesOfFreedom;
  const std::size_t n = X.size();
  std::vector<Extended> values(n), factors(n);
  EvaluateOrthogonalCurve(Fit.Curve, X, values, factors);
  const auto& s = Fit.Figures.ResidualStandardDeviation;
  const std::optional<Extended>& q = out.Coefficients.Quantile;
  out.Predictions.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    TPrediction& p = out.Predictions.emplace_back();
    p.X = X[i];
    p.Fit = values[i];
    if (!s) continue;
    p.StandardError = Mul(*s, Sqrt(factors[i]));
    if (!q) continue;
    const Extended confidence = ConfidenceHalfWidth(*q, *s, factors[i]);
    const Extended prediction = PredictionHalfWidth(*q, *s, factors[i]);
    p.ConfidenceLower = Sub(p.Fit, confidence);
    p.ConfidenceUpper = Add(p.Fit, confidence);
    p.PredictionLower = Sub(p.Fit, prediction);
    p.PredictionUpper = Add(p.Fit, prediction);
  }
  return out;
}

}  // namespace quillon
