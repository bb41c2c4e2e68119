#include "engine/statistics.h"

#include "engine/trust.h"

#include <quillon/Checked.h>
#include <quillon/Digits.h>
#include <quillon/CurveFitOrthogonal.h>

#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <type_traits>
#include <utility>

namespace quillon {
namespace {

using checked::Add;
using checked::Div;
using checked::Mul;
using checked::Sqrt;
using checked::Sub;

// a / b, empty where the quotient is undefined (either side empty, or b zero).
std::optional<Extended> Quotient(std::optional<Extended> a, std::optional<Extended> b) {
  if (!a || !b || *b == 0) return std::nullopt;
  return Div(*a, *b);
}

std::optional<Extended> Root(std::optional<Extended> a) {
  if (!a || *a < 0) return std::nullopt;
  return Sqrt(*a);
}

std::optional<Extended> Positive(std::int64_t count) {
  if (count <= 0) return std::nullopt;
  return static_cast<Extended>(count);
}

// Boost.Math reports what it cannot compute by exceptions; a figure it cannot give is
// undefined, never an infinity or a NaN.
template <class Compute>
std::optional<Extended> Probability(Compute&& compute) {
  try {
    const Extended p = compute();
    if (!std::isfinite(p) || p < 0 || p > 1) return std::nullopt;
    return p;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void TValues(TFitStatistics& s, std::span<const Extended> Coefs) {
  const std::size_t p = s.CoefficientStandardDeviations.size();
  s.CoefficientTValues.assign(p, std::nullopt);
  s.CoefficientPValues.assign(p, std::nullopt);
  for (std::size_t j = 0; j < p && j < Coefs.size(); ++j) {
    try {
      s.CoefficientTValues[j] = Quotient(Coefs[j], s.CoefficientStandardDeviations[j]);
    } catch (const EMathError&) {
      continue;  // beyond the extended range: undefined, the other figures stand
    }
    s.CoefficientPValues[j] = TwoSidedTPValue(s.CoefficientTValues[j], s.ResidualDegreesOfFreedom);
  }
}

// ---- How far each figure of the least-squares statistics can be trusted ----------------
//
// Each figure is a function of a few sums of squares (SSres, the terms' sums), the
// coefficients and the diagonal of (VᵀV)⁻¹, whose errors the orthogonal fit bounds. Their
// relative errors add through products and quotients, halve through a square root, and
// a p-value's is its argument's times the distribution's elasticity |x·P'(x) / P(x)|.

constexpr Extended kU = 0x1p-64L;

// The relative error of a figure whose absolute error is Error: 0 for none; infinite for
// a figure of 0 with an error.
Extended Relative(Extended Error, Extended Value) {
  if (Error == 0) return 0;
  if (Value == 0) return INFINITY;
  return std::fabs(Error / Value);
}

// The same for a sum of squares, except that one that came out exactly 0 is taken as
// exact: each of its terms came out 0 (every residual, or every projection), which
// rounding does not do by chance. Data on a polynomial to the last bit (y = 2x, a constant
// y) give such zeros.
Extended RelativeOfSum(Extended Error, Extended Value) {
  return Value == 0 ? 0 : Relative(Error, Value);
}

// The digits of a figure with a relative error Relative; a figure of exactly 0 with a finite
// relative error has no error at all.
std::optional<Extended> DigitsOfRelative(const std::optional<Extended>& Figure, Extended Relative) {
  if (!Figure) return std::nullopt;
  if (Relative == 0 || (*Figure == 0 && std::isfinite(Relative))) return kExtendedDigits;
  if (!std::isfinite(Relative)) return Extended{0};
  return std::clamp<Extended>(-std::log10(Relative), 0, kExtendedDigits);
}

// |t·P'(t) / P(t)| for the two-sided p-value of t; 1 where Boost cannot tell.
Extended TElasticity(Extended T, std::int64_t Df, Extended P) {
  if (P <= 0) return INFINITY;
  try {
    const boost::math::students_t_distribution<Extended> t(static_cast<Extended>(Df));
    return 2 * std::fabs(T) * boost::math::pdf(t, std::fabs(T)) / P;
  } catch (const std::exception&) {
    return 1;
  }
}

// |F·P'(F) / P(F)| for the upper-tail p-value of F.
Extended FElasticity(Extended F, std::int64_t Df1, std::int64_t Df2, Extended P) {
  if (P <= 0) return INFINITY;
  try {
    const boost::math::fisher_f_distribution<Extended> f(static_cast<Extended>(Df1),
                                                         static_cast<Extended>(Df2));
    return F * boost::math::pdf(f, F) / P;
  } catch (const std::exception&) {
    return 1;
  }
}

// What Boost.Math's distributions add to a p-value of their own: a few units of the
// last place of a long double.
constexpr Extended kDistributionError = 64 * kU;

// The digits of a p value P of a statistic whose relative error is Relative, through the
// p value's elasticity. A P that underflowed to 0 is still the nearest extended real to the
// true p value when the statistic moved toward 0 by its error gives 0 as well (PAt of the
// statistic times that factor): it then keeps every digit; otherwise it keeps none. (On
// 10^6 points of a well-fitted line, t is some 10^5 and its p value far below 10^-4951.)
template <class TElasticityOf, class TPAt>
std::optional<Extended> PValueDigits(const std::optional<Extended>& P, Extended Relative,
                                     TElasticityOf ElasticityOf, TPAt PAt) {
  if (!P) return std::nullopt;
  if (*P == 0) {
    const std::optional<Extended> shrunk = PAt(std::max<Extended>(0, 1 - Relative));
    return shrunk && *shrunk == 0 ? kExtendedDigits : Extended{0};
  }
  return DigitsOfRelative(P, ElasticityOf() * Relative + kDistributionError);
}

}  // namespace

std::int32_t DistinctCount(std::span<const Extended> X, std::span<const Extended> W,
                           std::int32_t NumPoints, std::int32_t Limit) {
  std::vector<Extended> seen;
  seen.reserve(static_cast<std::size_t>(std::max(Limit, 0)));
  const auto n = static_cast<std::size_t>(std::max(NumPoints, 0));
  for (std::size_t i = 0; i < n && i < X.size() && std::ssize(seen) < Limit; ++i) {
    if (!W.empty() && (i >= W.size() || W[i] == 0)) continue;
    if (std::find(seen.begin(), seen.end(), X[i]) == seen.end()) seen.push_back(X[i]);
  }
  return static_cast<std::int32_t>(seen.size());
}

std::optional<TLeastSquaresStatistics> LeastSquaresStatistics(
    std::span<const Extended> X, std::span<const Extended> Y, std::span<const Extended> W,
    std::int32_t NumPoints, std::int32_t NumTerms, std::string* Error) {
  TLeastSquaresStatistics out;
  out.DistinctX = DistinctCount(X, W, NumPoints, NumTerms);
  const std::int32_t rank = std::min(out.DistinctX, NumTerms);
  std::vector<Extended> coefs(static_cast<std::size_t>(std::max(rank, 0)));
  TOrthogonalFitStatistics fit;
  try {
    if (rank < 1) throw EMathError("no point to fit");
    OrthogonalPolyFit(X, Y, W, coefs, fit, NumPoints, rank);
  } catch (const std::exception& e) {
    if (Error != nullptr) *Error = e.what();
    return std::nullopt;
  }
  const auto terms = static_cast<std::size_t>(NumTerms);
  const auto r = static_cast<std::size_t>(rank);
  if (rank == NumTerms)
    out.Accurate = TAccurateFit{coefs, fit.CoefficientErrorBounds, fit.ExpectedDigits, fit.Reach};
  out.Curve = fit.Curve;
  TFitStatistics& s = out.Figures;
  TFitStatistics& d = out.ExpectedDigits;
  try {
    s.Rank = d.Rank = rank;
    s.RegressionDegreesOfFreedom = d.RegressionDegreesOfFreedom = std::int64_t{rank} - 1;
    s.ResidualDegreesOfFreedom = d.ResidualDegreesOfFreedom =
        std::int64_t{fit.WeightedPoints} - rank;
    const Extended ssRes = fit.ResidualSumOfSquares;
    Extended ssReg = 0;
    for (std::size_t k = r; k-- > 1;) ssReg = Add(ssReg, fit.TermSumsOfSquares[k]);
    const Extended ssTot = Add(ssRes, ssReg);

    // The errors: of the residuals' norm e, so of SSres 2·sqrt(SSres)·e + e², and of each
    // term's sum of squares d_k²·gamma_k, whose projection errs by at most e / sqrt(gamma_k).
    const Extended e = fit.ResidualErrorBound;
    const Extended ssResError = 2 * std::sqrt(ssRes) * e + e * e;
    Extended ssRegError = 0;
    for (std::size_t k = 1; k < r; ++k)
      ssRegError += 2 * std::sqrt(fit.TermSumsOfSquares[k]) * e + e * e;
    const Extended relRes = RelativeOfSum(ssResError, ssRes);
    const Extended relReg = RelativeOfSum(ssRegError, ssReg);

    s.ResidualSumOfSquares = ssRes;
    d.ResidualSumOfSquares = DigitsOfRelative(s.ResidualSumOfSquares, relRes);
    s.RegressionSumOfSquares = ssReg;
    d.RegressionSumOfSquares = DigitsOfRelative(s.RegressionSumOfSquares, relReg);
    s.RegressionMeanSquare = Quotient(ssReg, Positive(s.RegressionDegreesOfFreedom));
    d.RegressionMeanSquare = DigitsOfRelative(s.RegressionMeanSquare, relReg);
    s.ResidualMeanSquare = Quotient(ssRes, Positive(s.ResidualDegreesOfFreedom));
    d.ResidualMeanSquare = DigitsOfRelative(s.ResidualMeanSquare, relRes);
    s.FStatistic = Quotient(s.RegressionMeanSquare, s.ResidualMeanSquare);
    const Extended relF = relReg + relRes;
    d.FStatistic = DigitsOfRelative(s.FStatistic, relF);
    s.ResidualStandardDeviation = Root(s.ResidualMeanSquare);
    d.ResidualStandardDeviation = DigitsOfRelative(s.ResidualStandardDeviation, relRes / 2);
    // SStot = SSres + SSreg carries their errors, so that in R² = SSreg / SStot and in
    // SSres / SStot they partly cancel: the relative errors are (1 - R²) and R² times
    // those of SSreg and SSres together.
    const Extended relParts = relReg + relRes;
    if (ssTot > 0) {
      s.RSquared = Div(ssReg, ssTot);
      d.RSquared = DigitsOfRelative(s.RSquared, (1 - *s.RSquared) * relParts);
    }
    if (const auto totalMeanSquare =
            Quotient(ssTot, Positive(std::int64_t{fit.WeightedPoints} - 1)))
      if (const auto ratio = Quotient(s.ResidualMeanSquare, *totalMeanSquare)) {
        s.AdjustedRSquared = Sub(1, *ratio);
        // 1 - q errs by q's error, q = MSres / MStot, whose parts' errors are taken as
        // independent here (correlated, as above, they said up to 1.3 digits too many on
        // the statistics study's random problems); with SSreg = 0, SSres is SStot and q
        // is exact.
        const Extended error =
            ssReg == 0 ? 0 : *ratio * (relRes + RelativeOfSum(ssResError + ssRegError, ssTot));
        d.AdjustedRSquared =
            DigitsOfRelative(s.AdjustedRSquared, Relative(error, *s.AdjustedRSquared));
      }
    s.FPValue = FPValue(s.FStatistic, s.RegressionDegreesOfFreedom, s.ResidualDegreesOfFreedom);
    if (s.FPValue)
      d.FPValue = PValueDigits(
          s.FPValue, relF,
          [&] {
            return FElasticity(*s.FStatistic, s.RegressionDegreesOfFreedom,
                               s.ResidualDegreesOfFreedom, *s.FPValue);
          },
          [&](Extended Factor) {
            return FPValue(*s.FStatistic * Factor, s.RegressionDegreesOfFreedom,
                           s.ResidualDegreesOfFreedom);
          });

    for (auto* v : {&s.Coefficients, &s.CoefficientStandardDeviations, &s.CoefficientTValues,
                    &s.CoefficientPValues, &d.Coefficients, &d.CoefficientStandardDeviations,
                    &d.CoefficientTValues, &d.CoefficientPValues})
      v->assign(terms, std::nullopt);
    // The coefficients' digits as the fit counts them (judged against their sizes); a t
    // value's relative error is its coefficient's own.
    const std::vector<Extended> sizes = digits::JudgedSizes(coefs, fit.Reach);
    for (std::size_t j = 0; j < r; ++j) {
      s.Coefficients[j] = coefs[j];
      const Extended relCoef = Relative(fit.CoefficientErrorBounds[j], coefs[j]);
      d.Coefficients[j] = digits::DigitsOf(fit.CoefficientErrorBounds[j], sizes[j]);
      // [N⁻¹]_jj = sum_k A[j][k]² / gamma_k, a sum of squares in double-extended products:
      // its error is that of the gammas, a few roundings each, as the residual's.
      const Extended relDiagonal = 4 * kU * static_cast<Extended>(r);
      if (s.ResidualMeanSquare && fit.InverseDiagonal[j] >= 0) {
        s.CoefficientStandardDeviations[j] =
            Sqrt(Mul(*s.ResidualMeanSquare, fit.InverseDiagonal[j]));
        const Extended relSd = (relRes + relDiagonal) / 2;
        d.CoefficientStandardDeviations[j] =
            DigitsOfRelative(s.CoefficientStandardDeviations[j], relSd);
        try {
          s.CoefficientTValues[j] = Quotient(coefs[j], s.CoefficientStandardDeviations[j]);
        } catch (const EMathError&) {
          continue;  // beyond the extended range: undefined
        }
        const Extended relT = relCoef + relSd;
        d.CoefficientTValues[j] = DigitsOfRelative(s.CoefficientTValues[j], relT);
        s.CoefficientPValues[j] =
            TwoSidedTPValue(s.CoefficientTValues[j], s.ResidualDegreesOfFreedom);
        const Extended t = *s.CoefficientTValues[j];
        d.CoefficientPValues[j] = PValueDigits(
            s.CoefficientPValues[j], relT,
            [&] { return TElasticity(t, s.ResidualDegreesOfFreedom, *s.CoefficientPValues[j]); },
            [&](Extended Factor) {
              return TwoSidedTPValue(t * Factor, s.ResidualDegreesOfFreedom);
            });
      }
    }
  } catch (const EQuillonError& e) {
    if (Error != nullptr) *Error = e.what();
    return std::nullopt;
  }
  return out;
}

std::string StatisticsTrustWarning(const TFitStatistics& ExpectedDigits) {
  std::vector<std::pair<std::string, Extended>> low;
  ForEachStatistic(ExpectedDigits, [&](const char* Key, const auto& Value) {
    using T = std::decay_t<decltype(Value)>;
    const std::string key = Key;
    if constexpr (std::is_same_v<T, std::optional<Extended>>) {
      if (Value && *Value < kWarnDigits) low.emplace_back(key, *Value);
    } else if constexpr (!std::is_same_v<T, std::int64_t>) {
      for (std::size_t j = 0; j < Value.size(); ++j)
        if (Value[j] && *Value[j] < kWarnDigits)
          low.emplace_back(key + " " + std::to_string(j), *Value[j]);
    }
  });
  if (low.empty()) return {};
  const auto name = [](const std::string& Key) -> std::string {
    static const std::pair<const char*, const char*> kNames[] = {
        {"coefficients", "the coefficient of X^"},
        {"coefficient_standard_deviations", "the standard deviation of X^"},
        {"coefficient_t_values", "the t value of X^"},
        {"coefficient_p_values", "the p value of X^"},
        {"residual_standard_deviation", "the residual standard deviation"},
        {"r_squared", "R²"},
        {"adjusted_r_squared", "the adjusted R²"},
        {"regression_sum_of_squares", "the regression sum of squares"},
        {"residual_sum_of_squares", "the residual sum of squares"},
        {"regression_mean_square", "the regression mean square"},
        {"residual_mean_square", "the residual mean square"},
        {"f_statistic", "F"},
        {"f_p_value", "the p value of F"},
    };
    const std::size_t space = Key.find(' ');
    const std::string base = Key.substr(0, space);
    for (const auto& [key, text] : kNames)
      if (base == key) return space == std::string::npos ? text : text + Key.substr(space + 1);
    return Key;
  };
  const auto digits = [](Extended d) {
    return d < 1 ? std::string("no") : "about " + std::to_string(static_cast<int>(d));
  };
  std::string text =
      name(low[0].first) + " is expected to keep " + digits(low[0].second) + " correct digits";
  for (std::size_t i = 1; i < low.size(); ++i)
    text += ", " + name(low[i].first) + " " + digits(low[i].second);
  return text;
}

std::optional<Extended> TwoSidedTPValue(const std::optional<Extended>& T, std::int64_t Df) {
  if (!T || Df <= 0) return std::nullopt;
  return Probability([&] {
    const boost::math::students_t_distribution<Extended> t(static_cast<Extended>(Df));
    return 2 * boost::math::cdf(boost::math::complement(t, std::fabs(*T)));
  });
}

std::optional<Extended> FPValue(const std::optional<Extended>& F, std::int64_t Df1,
                                std::int64_t Df2) {
  if (!F || Df1 <= 0 || Df2 <= 0 || *F < 0) return std::nullopt;
  return Probability([&] {
    const boost::math::fisher_f_distribution<Extended> f(static_cast<Extended>(Df1),
                                                         static_cast<Extended>(Df2));
    return boost::math::cdf(boost::math::complement(f, *F));
  });
}

TFitStatistics FitStatistics(std::span<const TReportPoint> Points, std::int32_t NumTerms,
                             const std::optional<std::vector<Extended>>& InverseDiagonal) {
  return FitStatistics(Points, {}, NumTerms, InverseDiagonal);
}

TFitStatistics FitStatistics(std::span<const TReportPoint> Points, std::span<const Extended> Coefs,
                             std::int32_t NumTerms,
                             const std::optional<std::vector<Extended>>& InverseDiagonal) {
  const std::size_t n = Points.size();
  TFitStatistics s;
  s.RegressionDegreesOfFreedom = std::int64_t{NumTerms} - 1;
  s.ResidualDegreesOfFreedom = static_cast<std::int64_t>(n) - NumTerms;

  Extended sumY = 0, ssRes = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sumY = Add(sumY, Points[i].Y);
    ssRes = Add(Mul(Points[i].Residual, Points[i].Residual), ssRes);
  }
  const Extended mean = n > 0 ? Div(sumY, static_cast<Extended>(n)) : 0;
  Extended ssTot = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Extended d = Sub(Points[i].Y, mean);
    ssTot = Add(Mul(d, d), ssTot);
  }
  const Extended ssReg = Sub(ssTot, ssRes);

  s.ResidualSumOfSquares = ssRes;
  s.RegressionSumOfSquares = ssReg;
  s.RegressionMeanSquare = Quotient(ssReg, Positive(s.RegressionDegreesOfFreedom));
  s.ResidualMeanSquare = Quotient(ssRes, Positive(s.ResidualDegreesOfFreedom));
  s.FStatistic = Quotient(s.RegressionMeanSquare, s.ResidualMeanSquare);
  s.ResidualStandardDeviation = Root(s.ResidualMeanSquare);
  if (const auto fraction = Quotient(ssRes, ssTot)) s.RSquared = Sub(1, *fraction);
  if (const auto totalMeanSquare = Quotient(ssTot, Positive(static_cast<std::int64_t>(n) - 1)))
    if (const auto ratio = Quotient(s.ResidualMeanSquare, *totalMeanSquare))
      s.AdjustedRSquared = Sub(1, *ratio);

  s.CoefficientStandardDeviations.resize(static_cast<std::size_t>(std::max(NumTerms, 0)));
  s.Rank = NumTerms;
  s.Coefficients.assign(s.CoefficientStandardDeviations.size(), std::nullopt);
  for (std::size_t j = 0; j < s.Coefficients.size() && j < Coefs.size(); ++j)
    s.Coefficients[j] = Coefs[j];
  if (InverseDiagonal && s.ResidualMeanSquare) {
    for (std::size_t j = 0;
         j < s.CoefficientStandardDeviations.size() && j < InverseDiagonal->size(); ++j)
      if ((*InverseDiagonal)[j] >= 0)
        s.CoefficientStandardDeviations[j] =
            Sqrt(Mul(*s.ResidualMeanSquare, (*InverseDiagonal)[j]));
  }
  TValues(s, Coefs);
  s.FPValue = FPValue(s.FStatistic, s.RegressionDegreesOfFreedom, s.ResidualDegreesOfFreedom);
  return s;
}

TFitStatistics WeightedFitStatistics(std::span<const Extended> Y, std::span<const Extended> W,
                                     std::span<const Extended> Residuals,
                                     std::span<const Extended> Coefs, std::int32_t NumTerms,
                                     const std::optional<std::vector<Extended>>& InverseDiagonal) {
  using checked::Add;
  using checked::Mul;
  using checked::Sub;
  const std::size_t n = Residuals.size();
  Extended sumV = 0, sumVY = 0, ssRes = 0;
  std::int64_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Extended v = Mul(W[i], W[i]);
    const Extended residual = Residuals[i];
    count += W[i] != 0;
    sumV = Add(sumV, v);
    sumVY = Add(sumVY, Mul(v, Y[i]));
    ssRes = Add(Mul(v, Mul(residual, residual)), ssRes);
  }
  const Extended mean = sumV != 0 ? checked::Div(sumVY, sumV) : 0;
  Extended ssTot = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Extended d = Sub(Y[i], mean);
    ssTot = Add(Mul(Mul(W[i], W[i]), Mul(d, d)), ssTot);
  }
  auto positive = [](std::int64_t k) -> std::optional<Extended> {
    if (k <= 0) return std::nullopt;
    return static_cast<Extended>(k);
  };
  TFitStatistics s;
  s.RegressionDegreesOfFreedom = std::int64_t{NumTerms} - 1;
  s.ResidualDegreesOfFreedom = count - NumTerms;
  s.ResidualSumOfSquares = ssRes;
  s.RegressionSumOfSquares = Sub(ssTot, ssRes);
  s.RegressionMeanSquare =
      Quotient(s.RegressionSumOfSquares, positive(s.RegressionDegreesOfFreedom));
  s.ResidualMeanSquare = Quotient(ssRes, positive(s.ResidualDegreesOfFreedom));
  s.FStatistic = Quotient(s.RegressionMeanSquare, s.ResidualMeanSquare);
  if (s.ResidualMeanSquare && *s.ResidualMeanSquare >= 0)
    s.ResidualStandardDeviation = checked::Sqrt(*s.ResidualMeanSquare);
  if (const auto fraction = Quotient(ssRes, ssTot)) s.RSquared = Sub(1, *fraction);
  if (const auto totalMeanSquare = Quotient(ssTot, positive(count - 1)))
    if (const auto ratio = Quotient(s.ResidualMeanSquare, *totalMeanSquare))
      s.AdjustedRSquared = Sub(1, *ratio);
  s.CoefficientStandardDeviations.resize(static_cast<std::size_t>(std::max(NumTerms, 0)));
  s.Rank = NumTerms;
  s.Coefficients.assign(s.CoefficientStandardDeviations.size(), std::nullopt);
  for (std::size_t j = 0; j < s.Coefficients.size() && j < Coefs.size(); ++j)
    s.Coefficients[j] = Coefs[j];
  if (InverseDiagonal && s.ResidualMeanSquare)
    for (std::size_t j = 0;
         j < s.CoefficientStandardDeviations.size() && j < InverseDiagonal->size(); ++j)
      if ((*InverseDiagonal)[j] >= 0)
        s.CoefficientStandardDeviations[j] =
            checked::Sqrt(Mul(*s.ResidualMeanSquare, (*InverseDiagonal)[j]));
  TValues(s, Coefs);
  s.FPValue = FPValue(s.FStatistic, s.RegressionDegreesOfFreedom, s.ResidualDegreesOfFreedom);
  return s;
}

std::optional<Extended> NearestOf(const std::optional<TExactReal>& Value) {
  if (!Value) return std::nullopt;
  return Value->Nearest;
}

TFitStatistics NearestStatistics(const TExactStatistics& Exact) {
  TFitStatistics s;
  s.Rank = static_cast<std::int64_t>(Exact.CoefficientStandardDeviations.size());
  s.Coefficients.assign(Exact.CoefficientStandardDeviations.size(), std::nullopt);
  s.CoefficientStandardDeviations.reserve(Exact.CoefficientStandardDeviations.size());
  for (const auto& sd : Exact.CoefficientStandardDeviations)
    s.CoefficientStandardDeviations.push_back(NearestOf(sd));
  s.ResidualStandardDeviation = NearestOf(Exact.ResidualStandardDeviation);
  s.RSquared = NearestOf(Exact.RSquared);
  s.AdjustedRSquared = NearestOf(Exact.AdjustedRSquared);
  s.RegressionDegreesOfFreedom = Exact.RegressionDegreesOfFreedom;
  s.ResidualDegreesOfFreedom = Exact.ResidualDegreesOfFreedom;
  s.RegressionSumOfSquares = Exact.RegressionSumOfSquares.Nearest;
  s.ResidualSumOfSquares = Exact.ResidualSumOfSquares.Nearest;
  s.RegressionMeanSquare = NearestOf(Exact.RegressionMeanSquare);
  s.ResidualMeanSquare = NearestOf(Exact.ResidualMeanSquare);
  s.FStatistic = NearestOf(Exact.FStatistic);
  s.CoefficientTValues.assign(s.CoefficientStandardDeviations.size(), std::nullopt);
  s.CoefficientPValues.assign(s.CoefficientStandardDeviations.size(), std::nullopt);
  s.FPValue = FPValue(s.FStatistic, s.RegressionDegreesOfFreedom, s.ResidualDegreesOfFreedom);
  return s;
}

TFitStatistics NearestStatistics(const TExactFit& Exact) {
  TFitStatistics s = NearestStatistics(Exact.Statistics);
  for (std::size_t j = 0; j < s.Coefficients.size() && j < Exact.Coefs.size(); ++j)
    s.Coefficients[j] = Exact.Coefs[j].Nearest;
  const auto& sds = Exact.Statistics.CoefficientStandardDeviations;
  for (std::size_t j = 0; j < sds.size() && j < Exact.Coefs.size(); ++j) {
    if (!sds[j] || sgn(sds[j]->Rational) == 0) continue;
    // t = c / sqrt(s²): its square c²/s² is rational, so t is the root of a rational.
    const mpq_class& c = Exact.Coefs[j].Rational;
    const Extended magnitude = NearestExtendedRoot(c * c / sds[j]->Rational);
    s.CoefficientTValues[j] = sgn(c) < 0 ? -magnitude : magnitude;
    s.CoefficientPValues[j] = TwoSidedTPValue(s.CoefficientTValues[j], s.ResidualDegreesOfFreedom);
  }
  return s;
}

}  // namespace quillon
