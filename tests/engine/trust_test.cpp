#include "engine/trust.h"

#include "engine/data_sets.h"
#include "engine/exact_comparison.h"

#include <quillon/CurveFit.h>
#include <quillon/CurveFitExact.h>
#include <quillon/CurveFitIvra.h>
#include <quillon/CurveFitOrthogonal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "common/csv_texts.h"

namespace quillon {
namespace {

// The statistics scale the inverse of the very normal matrix PolyFit solves, so the
// matrix summed one point at a time must carry the bits BuildNormalEquations gives from
// the whole design matrix: every built-in set, every number of terms.
TEST(NormalMatrix, HasTheBitsOfBuildNormalEquations) {
  for (std::int32_t setNo = 1; setNo <= 10; ++setNo) {
    const TFitDataSet set = LoadDataSet(setNo);
    const std::int32_t n = set.NumPoints;
    for (std::int32_t terms = 1; terms <= 15; ++terms) {
      SCOPED_TRACE("set " + std::to_string(setNo) + ", " + std::to_string(terms) + " terms");
      const auto p = static_cast<std::size_t>(terms);
      matrix design(static_cast<std::size_t>(n), std::vector<Extended>(p));
      for (std::size_t k = 0; k < design.size(); ++k) {
        design[k][0] = 1;
        for (std::size_t j = 1; j < p; ++j) design[k][j] = design[k][j - 1] * set.X[k];
      }
      matrix expected(p, std::vector<Extended>(p));
      std::vector<Extended> rhs(p);
      BuildNormalEquations(design, set.Y, expected, rhs, n, terms);

      const std::optional<matrix> normal = NormalMatrix(set.X, n, terms);
      ASSERT_TRUE(normal.has_value());
      for (std::size_t i = 0; i < p; ++i)
        for (std::size_t j = 0; j < p; ++j)
          ASSERT_EQ(std::memcmp(&(*normal)[i][j], &expected[i][j], 10), 0)
              << "entry [" << i << "][" << j << "]";
    }
  }
}

// The normal matrix, point by point, as the loop that defines it is written: the reference
// for the pass over blocks of points.
matrix SumPointByPoint(const std::vector<Extended>& X, const std::vector<Extended>& W,
                       std::size_t terms) {
  matrix normal(terms, std::vector<Extended>(terms));
  std::vector<Extended> p(terms);
  for (std::size_t k = 0; k < X.size(); ++k) {
    p[0] = W.empty() ? 1 : W[k];
    for (std::size_t j = 1; j < terms; ++j) p[j] = p[j - 1] * X[k];
    for (std::size_t i = 0; i < terms; ++i)
      for (std::size_t j = 0; j <= i; ++j) normal[i][j] = p[j] * p[i] + normal[i][j];
  }
  for (std::size_t i = 0; i < terms; ++i)
    for (std::size_t j = 0; j < i; ++j) normal[j][i] = normal[i][j];
  return normal;
}

bool SameBits(const matrix& a, const matrix& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < a.size(); ++j)
      if (std::memcmp(&a[i][j], &b[i][j], 10) != 0) return false;
  return a.size() == b.size();
}

// Summed over blocks of points, a few sums at a time, each sum keeps the bits of the
// point-by-point loop: with and without weights, for every number of terms and more points
// than one block holds.
TEST(NormalMatrix, BlocksOfPointsKeepTheBitsOfThePointByPointSums) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> uniform(-1, 1);
  std::vector<Extended> x, w;
  for (int k = 0; k < 1500; ++k) {
    // Mixed signs and scales, no double's worth of bits: every rounding is exercised.
    x.push_back(std::ldexp(static_cast<Extended>(uniform(random)) + 0x1p-60L * uniform(random),
                           static_cast<int>(random() % 9) - 4));
    w.push_back(static_cast<Extended>(uniform(random)) + 2);
  }
  const auto n = static_cast<std::int32_t>(x.size());
  for (std::size_t terms = 1; terms <= 15; ++terms) {
    SCOPED_TRACE(std::to_string(terms) + " terms");
    const auto t = static_cast<std::int32_t>(terms);
    EXPECT_TRUE(SameBits(NormalMatrix(x, n, t).value(), SumPointByPoint(x, {}, terms)));
    EXPECT_TRUE(SameBits(NormalMatrix(x, n, t, w).value(), SumPointByPoint(x, w, terms)));
  }
  // A sum beyond the extended range: no matrix.
  std::vector<Extended> huge = {1e3000L, 2e3000L, 3e3000L};
  EXPECT_FALSE(NormalMatrix(huge, 3, 2).has_value());
  EXPECT_FALSE(AnalyseNormalEquations(huge, 3, 2).Inverse.has_value());
}

// ---- Expected digits of each fit ----------------------------------------------------------

struct TPoints {
  std::vector<Extended> X, Y;
};

TPoints FromFile(const char* name) {
  const test_data::TCsvReals reals = test_data::ReadCsvReals(name);
  return {reals.X, reals.Y};
}

// n points x = offset + scale·u(i), y = f(u) (u in [-1, 1] as `shape` spreads it).
TPoints Made(std::int32_t n, Extended offset, Extended scale, const char* shape,
             const std::function<Extended(Extended)>& f) {
  TPoints p;
  for (std::int32_t i = 0; i < n; ++i) {
    const Extended s = static_cast<Extended>(i) / (n - 1);
    Extended u = -1 + 2 * s;  // a grid
    if (std::string(shape) == "clusters") u = (i % 3 - 1) * 0.8L + 0.01L * std::sin(7.0L * i);
    if (std::string(shape) == "geometric") u = -1 + 2 * (std::pow(1e4L, s) - 1) / (1e4L - 1);
    p.X.push_back(offset + scale * u);
    p.Y.push_back(f(u));
  }
  return p;
}

// The digits of the worst coefficient, each judged against its size as every estimate
// judges it (engine/exact_comparison.h).
Extended WorstDigits(std::span<const Extended> coefs, const TExactFit& exact,
                     std::span<const Extended> x) {
  return WorstCoefficientDigits(coefs, exact.Coefs,
                                Reach(x, {}, static_cast<std::int32_t>(x.size())));
}

// The estimates may say less than a fit reaches, but never more than 1 digit more: on
// NIST's problems and on shapes where the unscaled condition number said 17 digits and
// more too many (a constant with a trace of noise, data far from zero, clusters, points
// bunched at one end), with bench/trust_study.cpp measuring the rest.
TEST(ExpectedDigits, NeverOverstateByMoreThanOneDigit) {
  const auto noise = [](Extended u) { return 5 + 1e-15L * std::sin(40 * u); };
  const auto cubic = [](Extended u) { return 1 + u * (2 - u * (3 + u)) + 1e-3L * std::cos(9 * u); };
  struct Case {
    const char* name;
    TPoints points;
    std::int32_t terms;
  } const cases[] = {
      {"Filip", FromFile("nist_filip.csv"), 11},
      {"Filip, 8 terms", FromFile("nist_filip.csv"), 8},
      {"Pontius", FromFile("nist_pontius.csv"), 3},
      {"Wampler1", FromFile("nist_wampler1.csv"), 6},
      {"Wampler2", FromFile("nist_wampler2.csv"), 6},
      {"Wampler5", FromFile("nist_wampler5.csv"), 6},
      {"a constant with a trace of noise", Made(29, 0, 1, "grid", noise), 2},
      {"a cubic on years", Made(100, 1920, 50, "grid", cubic), 6},
      {"a cubic far out and narrow", Made(40, 3e6L, 1e-3L, "grid", cubic), 4},
      {"three clusters", Made(30, -3, 10, "clusters", cubic), 4},
      {"bunched at one end", Made(12, -3, 0.5L, "geometric", cubic), 10},
      {"tiny x", Made(50, 0, 1e-6L, "grid", cubic), 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TPoints& p = c.points;
    const auto n = static_cast<std::int32_t>(p.X.size());
    const TExactFit exact =
        ExactPolyFit(std::span<const Extended>(p.X), std::span<const Extended>(p.Y), n, c.terms);
    const TMethodTrust expected = ExpectedDigitsOfEachFit(p.X, p.Y, n, c.terms).value();
    std::vector<Extended> coefs(static_cast<std::size_t>(c.terms));
    Extended corr = 0, det = 0;
    PolyFit(p.X, p.Y, coefs, corr, n, c.terms);
    EXPECT_LE(expected.PolyFit, WorstDigits(coefs, exact, p.X) + 1) << "PolyFit";
    try {
      PolynomialCurveFit(p.X, p.Y, coefs, det, corr, n, c.terms);
      EXPECT_LE(expected.PolynomialCurveFit, WorstDigits(coefs, exact, p.X) + 1)
          << "PolynomialCurveFit";
    } catch (const EMathError&) {
      // The fit fails (for the constant, at the root of its correlation coefficient's
      // negative sum of squares): there are no digits to foretell.
    }
    OrthogonalPolyFit(p.X, p.Y, coefs, n, c.terms);
    EXPECT_LE(expected.OrthogonalPolyFit, WorstDigits(coefs, exact, p.X) + 1)
        << "OrthogonalPolyFit";
  }
}

// Scaling x by a power of two scales every coefficient by a power of two, exactly, and
// changes no digit a fit reaches: the estimates do not move either (the unscaled
// condition number of the normal matrix moves by 2^(2·(terms-1)) and more).
TEST(ExpectedDigits, DoNotChangeWhenXIsScaled) {
  const TPoints p = FromFile("nist_pontius.csv");
  const auto n = static_cast<std::int32_t>(p.X.size());
  std::vector<Extended> scaled(p.X);
  for (Extended& x : scaled) x = std::ldexp(x, -20);
  const TMethodTrust a = ExpectedDigitsOfEachFit(p.X, p.Y, n, 3).value();
  const TMethodTrust b = ExpectedDigitsOfEachFit(scaled, p.Y, n, 3).value();
  EXPECT_NEAR(static_cast<double>(a.PolyFit), static_cast<double>(b.PolyFit), 0.05);
  EXPECT_NEAR(static_cast<double>(a.PolynomialCurveFit), static_cast<double>(b.PolynomialCurveFit),
              0.05);
  EXPECT_NEAR(static_cast<double>(a.OrthogonalPolyFit), static_cast<double>(b.OrthogonalPolyFit),
              0.05);
  EXPECT_GT(a.PolyFit, 10);  // Pontius keeps 15 digits; the unscaled figure says 0
  // Fewer distinct x values than terms: no fit, no figure.
  EXPECT_FALSE(ExpectedDigitsOfEachFit(std::vector<Extended>{1, 1, 2},
                                       std::vector<Extended>{1, 2, 3}, 3, 3));
}

// With weights, each row of the design matrix is multiplied by its weight: weights of one
// give the very bits of the unweighted matrix, and an integer weight w counts its point w²
// times (all sums exact here: small integers).
TEST(NormalMatrix, WithWeightsCountsEachPointItsWeightSquaredTimes) {
  const std::vector<Extended> x = {-2, -1, 0, 1, 3}, w = {1, 2, -3, 1, 2};
  std::vector<Extended> repeated;
  for (std::size_t k = 0; k < x.size(); ++k)
    for (Extended r = 0; r < w[k] * w[k]; ++r) repeated.push_back(x[k]);
  const std::optional<matrix> weighted = NormalMatrix(x, 5, 3, w);
  ASSERT_TRUE(weighted.has_value());
  EXPECT_EQ(*weighted, *NormalMatrix(repeated, static_cast<std::int32_t>(repeated.size()), 3));
  EXPECT_FALSE(NormalMatrix(x, 5, 3, std::vector<Extended>(4, 1)).has_value());  // W too short

  const TFitDataSet set = LoadDataSet(10);
  const std::vector<Extended> ones(static_cast<std::size_t>(set.NumPoints), 1);
  const TNormalAnalysis plain = AnalyseNormalEquations(set.X, set.NumPoints, 6);
  const TNormalAnalysis unit = AnalyseNormalEquations(set.X, set.NumPoints, 6, ones);
  ASSERT_TRUE(plain.ConditionNumber && unit.ConditionNumber);
  EXPECT_EQ(std::memcmp(&*plain.ConditionNumber, &*unit.ConditionNumber, 10), 0);
}

}  // namespace
}  // namespace quillon
