#include "engine/degree_table.h"

#include "engine/statistics.h"

#include <quillon/Checked.h>
#include <quillon/CurveFitOrthogonal.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillon {
namespace {

using checked::Add;
using checked::Div;
using checked::Mul;
using checked::Sub;

// A figure whose formula leaves the extended range is undefined, as in the statistics.
template <class Compute>
std::optional<Extended> Figure(Compute&& compute) {
  try {
    return compute();
  } catch (const EMathError&) {
    return std::nullopt;
  }
}

// -2·logLik of R's logLik.lm for RSS over n points of weights w²: n·(log 2π + 1 +
// log(RSS / n)) - Σ log w², with Σ log w² given.
Extended MinusTwoLogLikelihood(Extended Rss, std::int32_t Points, Extended SumLogWeights) {
  const Extended n = static_cast<Extended>(Points);
  constexpr Extended kLogTwoPi = 1.837877066409345483560659472811235279723L;
  return Sub(Mul(n, Add(Add(kLogTwoPi, 1), std::log(Div(Rss, n)))), SumLogWeights);
}

}  // namespace

std::optional<std::int32_t> ChooseTerms(std::span<const TDegreeRow> Rows) {
  for (const TDegreeRow& row : Rows)
    if (row.ResidualSumOfSquares == 0 && row.DegreesOfFreedom > 0) return row.Terms;
  std::optional<std::int32_t> chosen;
  std::optional<Extended> best;
  for (const TDegreeRow& row : Rows)
    if (row.Bic && (!best || *row.Bic < *best)) best = row.Bic, chosen = row.Terms;
  return chosen;
}

TDegreeTable DegreeTable(std::span<const Extended> X, std::span<const Extended> Y,
                         std::span<const Extended> W, std::int32_t NumPoints,
                         std::int32_t MaxTerms) {
  if (MaxTerms < 1) throw EMathError("the degree table needs at least one term");
  TDegreeTable table;
  table.MaxTerms = MaxTerms;
  table.Weighted = !W.empty();
  table.DistinctX = DistinctCount(X, W, NumPoints, MaxTerms);
  // With no distinct value the fit of one term refuses the data in its own words.
  const std::int32_t terms = std::max(1, std::min(MaxTerms, table.DistinctX));
  std::vector<Extended> coefs(static_cast<std::size_t>(terms));
  TOrthogonalFitStatistics fit;
  TNestedFits nested;
  OrthogonalPolyFit(X, Y, W, coefs, fit, nested, NumPoints, terms);
  table.Points = fit.WeightedPoints;

  // Σ log w² over the points that count, in point order; 0 without weights.
  Extended sumLogWeights = 0;
  if (table.Weighted)
    for (std::int32_t i = 0; i < NumPoints; ++i)
      if (const Extended w = W[static_cast<std::size_t>(i)]; w != 0)
        sumLogWeights = Add(sumLogWeights, 2 * std::log(w));

  const std::int32_t n = fit.WeightedPoints;
  for (std::int32_t m = 1; m <= terms; ++m) {
    const auto at = static_cast<std::size_t>(m - 1);
    TDegreeRow row;
    row.Terms = m;
    row.DegreesOfFreedom = std::int64_t{n} - m;
    const Extended rss = row.ResidualSumOfSquares = nested.ResidualSumsOfSquares[at];
    // As LeastSquaresStatistics sums them for m terms: from the top term down.
    Extended ssReg = 0;
    for (std::size_t k = at + 1; k-- > 1;) ssReg = Add(ssReg, fit.TermSumsOfSquares[k]);
    const Extended ssTot = Add(rss, ssReg);
    if (ssTot > 0) row.RSquared = Div(ssReg, ssTot);
    if (row.DegreesOfFreedom > 0) {
      const auto df = static_cast<Extended>(row.DegreesOfFreedom);
      const Extended meanSquare = Div(rss, df);
      row.Sigma = checked::Sqrt(meanSquare);
      if (ssTot > 0 && n > 1)
        row.AdjustedRSquared = Figure(
            [&] { return Sub(1, Div(meanSquare, Div(ssTot, static_cast<Extended>(n - 1)))); });
      if (rss > 0) {
        const auto logLikelihood =
            Figure([&] { return MinusTwoLogLikelihood(rss, n, sumLogWeights); });
        const Extended parameters = static_cast<Extended>(m) + 1;
        if (logLikelihood) {
          row.Aic = Figure([&] { return Add(*logLikelihood, Mul(2, parameters)); });
          row.Bic = Figure([&] {
            return Add(*logLikelihood, Mul(std::log(static_cast<Extended>(n)), parameters));
          });
        }
        if (m > 1) {
          row.F = Figure([&] { return Div(fit.TermSumsOfSquares[at], meanSquare); });
          row.FPValue = FPValue(row.F, 1, row.DegreesOfFreedom);
        }
      }
      if (nested.SaturatedPoints[at] == 0) row.Press = nested.PredictionSumsOfSquares[at];
    }
    table.Rows.push_back(row);
  }
  table.ChosenTerms = ChooseTerms(table.Rows);
  return table;
}

}  // namespace quillon
