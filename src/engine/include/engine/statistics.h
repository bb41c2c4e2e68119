// The statistics of a polynomial fit that a certified regression reference gives: the
// standard deviation of every coefficient, the residual standard deviation, R², adjusted
// R² and the analysis of variance.
//
// Two sources. LeastSquaresStatistics gives those of the least-squares problem itself,
// from the orthogonal fit's factorisation (its residual sum of squares, the sums of squares
// of its terms and the diagonal of (VᵀV)⁻¹): the figures a certified reference gives,
// whichever fit's coefficients a report tests, with the digits each is expected to keep.
// FitStatistics gives those of one fitted polynomial from its residuals, as its report
// lists them (how well that polynomial fits).
//
// With n points, p terms, residuals r = Ycalc - y and the mean ȳ, each sum in point order:
//   SSres = Σ r²,  SStot = Σ (y - ȳ)²,  SSreg = SStot - SSres
//   regression DF = p - 1,  residual DF = n - p
//   MSreg = SSreg / (p - 1),  MSres = SSres / (n - p),  F = MSreg / MSres
//   s = √MSres (residual standard deviation),  sd(c_j) = √(MSres · [N⁻¹]_jj)
//   R² = 1 - SSres / SStot,  adjusted R² = 1 - (SSres / (n - p)) / (SStot / (n - 1))
//   t_j = c_j / sd(c_j), its two-sided p-value 2·P(T > |t_j|) for Student's t with n - p
//   degrees of freedom, and the p-value of F, P(F(p - 1, n - p) > F) (Boost.Math's
//   distributions in extended precision)
// A figure that is undefined is empty, never an infinity or a NaN: no residual degrees of
// freedom (MSres, s, every sd, F, adjusted R²), no regression degrees of freedom (MSreg,
// F), zero total variation (R², adjusted R²), MSres of zero (F), no inverse or a negative
// diagonal entry of it (that coefficient's sd); an sd that is undefined or 0 (that t and p);
// an F that is undefined (its p-value).
#pragma once

#include "engine/fitted_values.h"
#include "engine/trust.h"

#include <quillon/CurveFitExact.h>
#include <quillon/CurveFitOrthogonal.h>
#include <quillon/Support.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillon {

struct TFitStatistics {
  // The coefficients the t values are of, one per term; empty for an aliased term.
  std::vector<std::optional<Extended>> Coefficients;
  std::vector<std::optional<Extended>> CoefficientStandardDeviations;  // one per term
  std::vector<std::optional<Extended>> CoefficientTValues;             // one per term
  std::vector<std::optional<Extended>> CoefficientPValues;             // one per term
  std::optional<Extended> ResidualStandardDeviation;
  std::optional<Extended> RSquared;
  std::optional<Extended> AdjustedRSquared;
  std::int64_t RegressionDegreesOfFreedom = 0;
  std::int64_t ResidualDegreesOfFreedom = 0;
  // The terms the data determine: p, or the number of distinct x values (of non-zero
  // weight) where that is fewer. The terms from Rank on are aliased, as R's lm reports
  // them: their coefficient, standard deviation, t and p are empty, and the degrees of
  // freedom are those of the fit of Rank terms.
  std::int64_t Rank = 0;
  std::optional<Extended> RegressionSumOfSquares;
  std::optional<Extended> ResidualSumOfSquares;
  std::optional<Extended> RegressionMeanSquare;
  std::optional<Extended> ResidualMeanSquare;
  std::optional<Extended> FStatistic;
  std::optional<Extended> FPValue;
};

// Calls Visit(key, value) for every figure, in the order and under the names the JSON
// document's "statistics" object and the Python module's mapping give them. The value is
// the vector of standard deviations, an std::optional<Extended>, or a degree-of-freedom
// count (std::int64_t).
template <class Visitor>
void ForEachStatistic(const TFitStatistics& s, Visitor&& Visit) {
  Visit("coefficients", s.Coefficients);
  Visit("coefficient_standard_deviations", s.CoefficientStandardDeviations);
  Visit("coefficient_t_values", s.CoefficientTValues);
  Visit("coefficient_p_values", s.CoefficientPValues);
  Visit("residual_standard_deviation", s.ResidualStandardDeviation);
  Visit("r_squared", s.RSquared);
  Visit("adjusted_r_squared", s.AdjustedRSquared);
  Visit("regression_degrees_of_freedom", s.RegressionDegreesOfFreedom);
  Visit("residual_degrees_of_freedom", s.ResidualDegreesOfFreedom);
  Visit("rank", s.Rank);
  Visit("regression_sum_of_squares", s.RegressionSumOfSquares);
  Visit("residual_sum_of_squares", s.ResidualSumOfSquares);
  Visit("regression_mean_square", s.RegressionMeanSquare);
  Visit("residual_mean_square", s.ResidualMeanSquare);
  Visit("f_statistic", s.FStatistic);
  Visit("f_p_value", s.FPValue);
}

// ---- The least-squares problem ----------------------------------------------------------

// The number of distinct values among X[0..NumPoints-1] (those of a non-zero weight where
// W is not empty), counted up to Limit: a count of Limit means Limit or more.
std::int32_t DistinctCount(std::span<const Extended> X, std::span<const Extended> W,
                           std::int32_t NumPoints, std::int32_t Limit);

// The statistics of the least-squares problem and how far to trust each figure.
struct TLeastSquaresStatistics {
  TFitStatistics Figures;
  // In the place of each figure of Figures, the correct significant digits it is expected
  // to keep (0 to 19; empty where the figure is; the counts are copied, not digits).
  TFitStatistics ExpectedDigits;
  std::int32_t DistinctX = 0;  // distinct x values, counted up to the terms asked for
  // The orthogonal fit the figures come from, where it has all the terms asked for: what
  // another fit's digits are measured against (MeasuredDigits).
  std::optional<TAccurateFit> Accurate;
  // That fit's polynomial in its own basis (of Rank terms), for its value and variance at
  // any x (engine/intervals.h).
  TOrthogonalCurve Curve;
};

// The statistics of the least-squares polynomial of NumTerms terms through the points
// (weighted by W when it is not empty, as numpy.polyfit's w: V = W²), from the orthogonal
// fit of Rank terms (fewer than NumTerms where the x values are fewer). The coefficients
// are that fit's, each figure as the formulas above give it but from the factorisation:
// SSres its residual sum of squares, SSreg the sum of its terms' sums of squares from
// degree 1 up (no cancellation), SStot = SSres + SSreg, R² = SSreg / SStot, and [N⁻¹]_jj
// its diagonal of (VᵀV)⁻¹. Each figure's expected digits follow from the fit's error
// bounds (<quillon/CurveFitOrthogonal.h>) carried through its formula, and for a p-value
// through the distribution's slope. Empty, with the reason in Error, where the fit fails
// (an arithmetic fault, a weight it refuses); never throws for what the data do.
std::optional<TLeastSquaresStatistics> LeastSquaresStatistics(
    std::span<const Extended> X, std::span<const Extended> Y, std::span<const Extended> W,
    std::int32_t NumPoints, std::int32_t NumTerms, std::string* Error = nullptr);

// One sentence for a warning (without the front end's own "warning: ") that names the
// figures expected to keep fewer than kWarnDigits digits, with their digits, or empty when
// there are none:
//   "the t value of X^3 is expected to keep about 4 correct digits, the p value of X^3
//   about 3"
std::string StatisticsTrustWarning(const TFitStatistics& ExpectedDigits);

// ---- One fitted polynomial ---------------------------------------------------------------

// The statistics of a fit of NumTerms coefficients from its points. InverseDiagonal holds
// the diagonal of the inverse of the normal matrix, or is empty when the matrix is
// singular. Raises the floating-point kinds when a sum leaves the extended range.
// Coefs are the fit's coefficients, for the t values; without them (the shorter form) the
// t and p values of the coefficients are undefined.
TFitStatistics FitStatistics(std::span<const TReportPoint> Points, std::span<const Extended> Coefs,
                             std::int32_t NumTerms,
                             const std::optional<std::vector<Extended>>& InverseDiagonal);
TFitStatistics FitStatistics(std::span<const TReportPoint> Points, std::int32_t NumTerms,
                             const std::optional<std::vector<Extended>>& InverseDiagonal);

// The same figures of a weighted fit, the regression with point weights V = W² (numpy's w,
// which multiplies each residual; R's lm(weights = W²)): every sum weighted by V, the
// weighted mean in SStot, and points of zero weight left out of the degrees of freedom.
// Residuals[i] = Ycalc - Y[i] for the fit's Coefs.
TFitStatistics WeightedFitStatistics(std::span<const Extended> Y, std::span<const Extended> W,
                                     std::span<const Extended> Residuals,
                                     std::span<const Extended> Coefs, std::int32_t NumTerms,
                                     const std::optional<std::vector<Extended>>& InverseDiagonal);

// The two-sided p-value of a t value with Df degrees of freedom, and the upper-tail
// p-value of an F value with Df1 and Df2; empty where the value or the degrees of freedom
// leave it undefined.
std::optional<Extended> TwoSidedTPValue(const std::optional<Extended>& T, std::int64_t Df);
std::optional<Extended> FPValue(const std::optional<Extended>& F, std::int64_t Df1,
                                std::int64_t Df2);

// The extended real nearest to an exact value; empty where the value is undefined.
std::optional<Extended> NearestOf(const std::optional<TExactReal>& Value);

// The exact fit's statistics as the extended reals nearest to them. The t values are the
// nearest to the exact c_j / sd(c_j) (so they need the fit's coefficients: the form with
// the statistics alone leaves them undefined); the p-values are those of the nearest t
// and F.
TFitStatistics NearestStatistics(const TExactFit& Exact);
TFitStatistics NearestStatistics(const TExactStatistics& Exact);

}  // namespace quillon
