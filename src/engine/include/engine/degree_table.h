// Which degree: the least-squares fits of 1 up to a number of terms side by side, with the
// figures R gives for a list of nested lm fits, and a rule that picks one. One orthogonal
// fit of the most terms makes them all: the fit of m terms is its first m projections, and
// its passes meet each smaller fit's residuals and leverages on the way
// (<quillon/CurveFitOrthogonal.h>, TNestedFits).
//
// With weights W (numpy's w, R's lm weights W²), n the points of non-zero weight, m terms,
// df = n - m, r_i the residuals of the fit of m terms and d_k²·γ_k the sum of squares the
// k-th orthogonal polynomial takes off the residual:
//   RSS = Σ (w_i·r_i)²,  SSreg = Σ_{k=1}^{m-1} d_k²·γ_k,  SStot = RSS + SSreg
//   R² = SSreg / SStot,  adjusted R² = 1 - (RSS / df) / (SStot / (n - 1))
//   sigma = √(RSS / df), the residual standard error on df degrees of freedom
//   AIC = n·(log 2π + 1 + log(RSS / n)) - Σ log w_i² + 2·(m + 1)
//   BIC = n·(log 2π + 1 + log(RSS / n)) - Σ log w_i² + log(n)·(m + 1)
//     (R's AIC(lm) and BIC(lm): -2·logLik + k·(m + 1), the variance a parameter too)
//   F = (RSS_{m-1} - RSS_m) / (RSS_m / df_m) on 1 and df_m degrees of freedom, and its
//     upper-tail p-value: R's anova(fit_{m-1}, fit_m); RSS_{m-1} - RSS_m is d_{m-1}²·γ_{m-1},
//     a sum of squares, so a small gain does not cancel
//   PRESS = Σ (w_i·r_i / (1 - h_i))², h_i the leverage of point i: the squared errors of
//     predicting each point from the fit of the others
// Each row is the fit of m terms itself: its RSS is the one that fit reports, to the bit, and
// R², sigma and the rest follow from it and the terms' sums as LeastSquaresStatistics gives
// them for m terms.
//
// Undefined (empty), never an infinity or a NaN: with df = 0 (the fit passes through every
// point) sigma, adjusted R², AIC, BIC, F, its p-value and PRESS; with SStot = 0, R² and
// adjusted R²; with RSS = 0, AIC, BIC and F (log 0, no error to test against); F for one
// term; PRESS where a point has leverage 1 (leaving it out leaves fewer distinct x values
// than terms).
//
// The chosen number of terms is the one of the smallest BIC; the fewer terms on a tie. BIC
// charges each term log n where AIC charges 2, so on data that lie on a polynomial of some
// degree it settles on that degree as the points grow, where AIC and adjusted R² keep
// taking terms that fit the noise (and PRESS with them, more slowly). A fit whose RSS is
// exactly 0 with df > 0 explains the data: the first such is chosen.
#pragma once

#include <quillon/Support.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillon {

struct TDegreeRow {
  std::int32_t Terms = 0;
  std::int64_t DegreesOfFreedom = 0;  // df = n - m
  Extended ResidualSumOfSquares = 0;
  std::optional<Extended> RSquared, AdjustedRSquared, Sigma, Aic, Bic, F, FPValue, Press;
};

struct TDegreeTable {
  // The fits of 1 to MaxTerms terms, or to as many as x has distinct values (of non-zero
  // weight) where that is fewer.
  std::vector<TDegreeRow> Rows;
  std::optional<std::int32_t> ChosenTerms;  // empty where no row has a BIC
  std::int32_t MaxTerms = 0;                // as asked for
  std::int32_t DistinctX = 0;               // counted up to MaxTerms
  std::int32_t Points = 0;                  // n, the points of non-zero weight
  bool Weighted = false;                    // W was given
};

// The table of the points (X[i], Y[i]), i = 0..NumPoints-1, weighted by W where it is not
// empty. MaxTerms below 1 is an EMathError "the degree table needs at least one term"; the
// rest is the orthogonal fit's (<quillon/CurveFitOrthogonal.h>): a span shorter than
// NumPoints, a weight or a value it refuses, no point to fit, a sum beyond the extended
// range, each with its message.
TDegreeTable DegreeTable(std::span<const Extended> X, std::span<const Extended> Y,
                         std::span<const Extended> W, std::int32_t NumPoints,
                         std::int32_t MaxTerms);

// The rule above on the rows of a table.
std::optional<std::int32_t> ChooseTerms(std::span<const TDegreeRow> Rows);

}  // namespace quillon
