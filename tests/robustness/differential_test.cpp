// Both fits against each other and against the exact rational least-squares solution on
// a few hundred seeded random well-conditioned problems.
#include <quillon/CurveFit.h>
#include <quillon/CurveFitExact.h>
#include <quillon/CurveFitIvra.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "engine/trust.h"

namespace quillon {
namespace {

constexpr Extended kEps = std::numeric_limits<Extended>::epsilon();

// Largest coefficient error relative to the largest exact coefficient.
Extended NormwiseError(const std::vector<Extended>& c, const std::vector<TExactReal>& exact) {
  mpq_class worst = 0, scale = 0;
  for (std::size_t j = 0; j < exact.size(); ++j) {
    worst = std::max(worst, mpq_class(abs(ExactRational(c[j]) - exact[j].Rational)));
    scale = std::max(scale, mpq_class(abs(exact[j].Rational)));
  }
  return NearestExtended(worst / scale);
}

std::string Describe(const std::vector<Extended>& X, const std::vector<Extended>& Y, int terms) {
  std::string s = "terms " + std::to_string(terms) + ", points (x, y):";
  char b[96];
  for (std::size_t i = 0; i < X.size(); ++i) {
    std::snprintf(b, sizeof b, " (%.21Lg, %.21Lg)", X[i], Y[i]);
    s += b;
  }
  return s;
}

TEST(Differential, BothFitsAgreeWithExactLeastSquaresWithinTheConditionBound) {
  // Error bound for the normal equations solved in extended precision: cond · eps times a
  // small factor. The normal matrix is symmetric positive definite, so elimination without
  // pivoting (the power sums) meets no growth either, and both fits get the same factor:
  // the worst measured here is about 2 for each, and 8 leaves room for other seeds while
  // still catching an error four times the worst seen.
  constexpr Extended kFactor = 8;
  std::mt19937_64 rng(20261215);
  int compared = 0;
  Extended worstRatio[2] = {0, 0};
  for (int trial = 0; trial < 300; ++trial) {
    const int points = 3 + static_cast<int>(rng() % 48);
    const int terms = 2 + static_cast<int>(rng() % std::min(7, points - 1));
    // X spread over an interval of width 2 around a random centre in [-2, 2]; exact
    // decimals with 6 places, so the rational problem is the one the fits see.
    const long centre = static_cast<long>(rng() % 400001) - 200000;
    std::vector<Extended> X(points), Y(points);
    std::vector<std::string> xText(points), yText(points);
    for (int i = 0; i < points; ++i) {
      const long xi = centre + static_cast<long>(rng() % 200001) - 100000;  // 1e-5 units
      const long yi = static_cast<long>(rng() % 2000001) - 1000000;         // 1e-4 units
      xText[i] = std::to_string(xi) + "e-5";
      yText[i] = std::to_string(yi) + "e-4";
      X[i] = static_cast<Extended>(xi) / 100000;
      Y[i] = static_cast<Extended>(yi) / 10000;
    }
    // Rounding the decimals to extended perturbs the data by eps; the bound covers it.
    const TExactFit truth = ExactPolyFit(std::span<const std::string>(xText),
                                         std::span<const std::string>(yText), points, terms);
    const Extended cond = AnalyseNormalEquations(X, points, terms).ConditionNumber.value();
    if (cond * kEps > 1e-6L) continue;  // only well-conditioned problems are compared here
    std::vector<Extended> a(16), b(16);
    Extended corr = 0, det = 0, corr2 = 0;
    PolyFit(X, Y, a, corr, points, terms);
    PolynomialCurveFit(X, Y, b, det, corr2, points, terms);
    const Extended errA = NormwiseError(a, truth.Coefs), errB = NormwiseError(b, truth.Coefs);
    const Extended bound = cond * kEps;
    worstRatio[0] = std::max(worstRatio[0], errA / bound);
    worstRatio[1] = std::max(worstRatio[1], errB / bound);
    EXPECT_LE(errA, kFactor * bound) << "PolyFit, " << Describe(X, Y, terms);
    EXPECT_LE(errB, kFactor * bound) << "PolynomialCurveFit, " << Describe(X, Y, terms);
    ++compared;
  }
  EXPECT_GT(compared, 200);
  RecordProperty("cases_compared", compared);
  std::printf(
      "compared %d cases; worst error / (cond * eps): PolyFit %.3Lg, PolynomialCurveFit %.3Lg\n",
      compared, worstRatio[0], worstRatio[1]);
}

}  // namespace
}  // namespace quillon
