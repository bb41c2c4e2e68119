#include "testing/exact_figures.h"

#include <boost/math/distributions/fisher_f.hpp>

#include <cmath>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace quillon::reference {
namespace {

using Matrix = std::vector<std::vector<mpq_class>>;

constexpr mp_bitcnt_t kPrecision = 512;

// The points as exact rationals, with the powers of x the fits need and w².
struct TExactPoints {
  std::vector<std::vector<mpq_class>> Powers;  // Powers[i][k] = x_i^k
  std::vector<mpq_class> Y, V;
  std::int64_t Counted = 0;  // points of non-zero weight

  TExactPoints(std::span<const Extended> X, std::span<const Extended> Y,
               std::span<const Extended> W, std::int32_t MaxTerms) {
    const std::size_t n = X.size();
    const std::size_t powers = 2 * static_cast<std::size_t>(MaxTerms) - 1;
    Powers.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const mpq_class x = ExactRational(X[i]);
      Powers[i].resize(powers);
      Powers[i][0] = 1;
      for (std::size_t k = 1; k < powers; ++k) Powers[i][k] = Powers[i][k - 1] * x;
      this->Y.push_back(ExactRational(Y[i]));
      const mpq_class w = W.empty() ? mpq_class(1) : ExactRational(W[i]);
      V.push_back(w * w);
      if (sgn(V.back()) != 0) ++Counted;
    }
  }
};

// The exact fit of Terms terms: the inverse of the normal matrix, the coefficients, and
// each point's residual and leverage.
struct TExactSolution {
  Matrix Inverse;
  std::vector<mpq_class> Coefs, Residuals, Leverages;
  mpq_class Rss;
};

TExactSolution Solve(const TExactPoints& P, std::size_t Terms) {
  const std::size_t n = P.Y.size();
  Matrix a(Terms, std::vector<mpq_class>(2 * Terms));
  std::vector<mpq_class> b(Terms);
  for (std::size_t i = 0; i < n; ++i) {
    if (sgn(P.V[i]) == 0) continue;
    for (std::size_t j = 0; j < Terms; ++j) {
      for (std::size_t k = 0; k < Terms; ++k) a[j][k] += P.V[i] * P.Powers[i][j + k];
      b[j] += P.V[i] * P.Powers[i][j] * P.Y[i];
    }
  }
  for (std::size_t j = 0; j < Terms; ++j) a[j][Terms + j] = 1;
  // Gauss-Jordan on [N | I]; N is positive definite, so its diagonal never vanishes.
  for (std::size_t c = 0; c < Terms; ++c) {
    if (sgn(a[c][c]) == 0) throw std::runtime_error("singular normal matrix");
    const mpq_class pivot = a[c][c];
    for (mpq_class& e : a[c]) e /= pivot;
    for (std::size_t r = 0; r < Terms; ++r) {
      if (r == c || sgn(a[r][c]) == 0) continue;
      const mpq_class factor = a[r][c];
      for (std::size_t k = c; k < 2 * Terms; ++k) a[r][k] -= factor * a[c][k];
    }
  }
  TExactSolution s;
  s.Inverse.assign(Terms, std::vector<mpq_class>(Terms));
  for (std::size_t j = 0; j < Terms; ++j)
    for (std::size_t k = 0; k < Terms; ++k) s.Inverse[j][k] = a[j][Terms + k];
  s.Coefs.assign(Terms, 0);
  for (std::size_t j = 0; j < Terms; ++j)
    for (std::size_t k = 0; k < Terms; ++k) s.Coefs[j] += s.Inverse[j][k] * b[k];
  s.Residuals.resize(n);
  s.Leverages.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    mpq_class fit = 0;
    for (std::size_t j = 0; j < Terms; ++j) fit += s.Coefs[j] * P.Powers[i][j];
    s.Residuals[i] = P.Y[i] - fit;
    s.Rss += P.V[i] * s.Residuals[i] * s.Residuals[i];
    if (sgn(P.V[i]) == 0) continue;
    mpq_class h = 0;
    for (std::size_t j = 0; j < Terms; ++j)
      for (std::size_t k = 0; k < Terms; ++k)
        h += P.Powers[i][j] * s.Inverse[j][k] * P.Powers[i][k];
    s.Leverages[i] = P.V[i] * h;
  }
  return s;
}

Extended Nearest(const mpf_class& Value) {
  mpq_class q;
  mpq_set_f(q.get_mpq_t(), Value.get_mpf_t());
  return NearestExtended(q);
}

mpf_class Root(const mpq_class& Square) { return sqrt(mpf_class(Square, kPrecision)); }

// Center ± Quantile·√Square, each rounded once.
std::pair<Extended, Extended> Limits(const mpq_class& Center, Extended Quantile,
                                     const mpq_class& Square) {
  const mpf_class half = mpf_class(ExactRational(Quantile), kPrecision) * Root(Square);
  const mpf_class center(Center, kPrecision);
  return {Nearest(center - half), Nearest(center + half)};
}

Extended TwoLogLikelihood(Extended Rss, std::int64_t Points, Extended SumLogWeights) {
  const Extended n = static_cast<Extended>(Points);
  constexpr Extended kLogTwoPi = 1.837877066409345483560659472811235279723L;
  return n * (kLogTwoPi + 1 + std::log(Rss / n)) - SumLogWeights;
}

}  // namespace

std::vector<TExactDegreeRow> ExactDegreeTable(std::span<const Extended> X,
                                              std::span<const Extended> Y,
                                              std::span<const Extended> W, std::int32_t MaxTerms) {
  const TExactPoints p(X, Y, W, MaxTerms);
  mpq_class sumV = 0, sumVY = 0;
  for (std::size_t i = 0; i < p.Y.size(); ++i) sumV += p.V[i], sumVY += p.V[i] * p.Y[i];
  const mpq_class mean = sumVY / sumV;
  mpq_class ssTot = 0;
  for (std::size_t i = 0; i < p.Y.size(); ++i) ssTot += p.V[i] * (p.Y[i] - mean) * (p.Y[i] - mean);
  Extended sumLogWeights = 0;
  for (const Extended w : W)
    if (w != 0) sumLogWeights += 2 * std::log(w);

  std::vector<TExactDegreeRow> rows;
  mpq_class previousRss;
  for (std::int32_t m = 1; m <= MaxTerms; ++m) {
    const TExactSolution s = Solve(p, static_cast<std::size_t>(m));
    TExactDegreeRow row;
    row.Terms = m;
    row.DegreesOfFreedom = p.Counted - m;
    row.ResidualSumOfSquares = NearestExtended(s.Rss);
    if (sgn(ssTot) > 0) row.RSquared = NearestExtended((ssTot - s.Rss) / ssTot);
    if (row.DegreesOfFreedom > 0) {
      const mpq_class meanSquare = s.Rss / row.DegreesOfFreedom;
      row.Sigma = NearestExtendedRoot(meanSquare);
      if (sgn(ssTot) > 0 && p.Counted > 1)
        row.AdjustedRSquared = NearestExtended(1 - meanSquare / (ssTot / (p.Counted - 1)));
      if (sgn(s.Rss) > 0) {
        const Extended base = TwoLogLikelihood(row.ResidualSumOfSquares, p.Counted, sumLogWeights);
        row.Aic = base + 2 * static_cast<Extended>(m + 1);
        row.Bic = base + std::log(static_cast<Extended>(p.Counted)) * static_cast<Extended>(m + 1);
        if (m > 1) {
          row.F = NearestExtended((previousRss - s.Rss) / meanSquare);
          const boost::math::fisher_f_distribution<Extended> f(
              1, static_cast<Extended>(row.DegreesOfFreedom));
          row.FPValue = boost::math::cdf(boost::math::complement(f, *row.F));
        }
      }
      mpq_class press = 0;
      bool defined = true;
      for (std::size_t i = 0; i < p.Y.size() && defined; ++i) {
        if (sgn(p.V[i]) == 0) continue;
        const mpq_class rest = 1 - s.Leverages[i];
        if (sgn(rest) == 0)
          defined = false;
        else
          press += p.V[i] * s.Residuals[i] * s.Residuals[i] / (rest * rest);
      }
      if (defined) row.Press = NearestExtended(press);
    }
    previousRss = s.Rss;
    rows.push_back(row);
  }
  return rows;
}

TExactIntervals ExactIntervals(std::span<const Extended> X, std::span<const Extended> Y,
                               std::span<const Extended> W, std::int32_t Terms, Extended Quantile,
                               std::span<const Extended> At) {
  const TExactPoints p(X, Y, W, Terms);
  const auto terms = static_cast<std::size_t>(Terms);
  const TExactSolution s = Solve(p, terms);
  const mpq_class meanSquare = s.Rss / (p.Counted - Terms);
  TExactIntervals out;
  for (std::size_t j = 0; j < terms; ++j) {
    const auto [lower, upper] = Limits(s.Coefs[j], Quantile, meanSquare * s.Inverse[j][j]);
    out.Lower.push_back(lower);
    out.Upper.push_back(upper);
  }
  for (const Extended x0 : At) {
    std::vector<mpq_class> v(terms);
    v[0] = 1;
    for (std::size_t j = 1; j < terms; ++j) v[j] = v[j - 1] * ExactRational(x0);
    mpq_class fit = 0, factor = 0;
    for (std::size_t j = 0; j < terms; ++j) {
      fit += s.Coefs[j] * v[j];
      for (std::size_t k = 0; k < terms; ++k) factor += v[j] * s.Inverse[j][k] * v[k];
    }
    TExactPrediction& e = out.Predictions.emplace_back();
    e.Fit = NearestExtended(fit);
    e.StandardError = NearestExtendedRoot(meanSquare * factor);
    std::tie(e.ConfidenceLower, e.ConfidenceUpper) = Limits(fit, Quantile, meanSquare * factor);
    std::tie(e.PredictionLower, e.PredictionUpper) =
        Limits(fit, Quantile, meanSquare * (1 + factor));
  }
  return out;
}

}  // namespace quillon::reference
