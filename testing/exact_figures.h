// The degree table and the intervals of a fit from the exact least-squares solution, in
// rational arithmetic (GMP): what the tests and the statistics study measure Quillon's
// and R's figures against. Each fit solves its normal equations Vᵀ·diag(w²)·V exactly and
// inverts them, so the leverages, PRESS and the variance of a fitted value are exact too.
// A figure with a square root or a quantile in it (sigma, the bands, the confidence
// limits) is formed from the exact parts in 512-bit floating point and rounded once; AIC,
// BIC and the p-values are the extended formulas applied to the nearest RSS and F, whose
// rounding moves them by a unit or two of their last place. Slow on purpose: p² rational
// products a point.
#pragma once

#include <quillon/CurveFitExact.h>
#include <quillon/Support.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillon::reference {

struct TExactDegreeRow {
  std::int32_t Terms = 0;
  std::int64_t DegreesOfFreedom = 0;
  Extended ResidualSumOfSquares = 0;
  std::optional<Extended> RSquared, AdjustedRSquared, Sigma, Aic, Bic, F, FPValue, Press;
};

// The fits of 1 to MaxTerms terms of (X[i], Y[i]) weighted by W (empty: none), each figure
// as engine/degree_table.h defines it, the extended real nearest to its exact value.
std::vector<TExactDegreeRow> ExactDegreeTable(std::span<const Extended> X,
                                              std::span<const Extended> Y,
                                              std::span<const Extended> W, std::int32_t MaxTerms);

struct TExactPrediction {
  Extended Fit = 0;
  std::optional<Extended> StandardError, ConfidenceLower, ConfidenceUpper, PredictionLower,
      PredictionUpper;
};

struct TExactIntervals {
  std::vector<std::optional<Extended>> Lower, Upper;  // the coefficients' limits
  std::vector<TExactPrediction> Predictions;          // one per x of At
};

// The intervals of the fit of Terms terms at Level (engine/intervals.h), with Quantile the
// Student quantile they use (an extended real, taken as exact).
TExactIntervals ExactIntervals(std::span<const Extended> X, std::span<const Extended> Y,
                               std::span<const Extended> W, std::int32_t Terms, Extended Quantile,
                               std::span<const Extended> At);

}  // namespace quillon::reference
