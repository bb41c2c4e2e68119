#include <quillon/CurveFitOrthogonal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "common/expect_error.h"
#include "common/untouched.h"
#include "common/csv_texts.h"

namespace quillon {
namespace {

using test::kUntouched;
using Reals = std::vector<Extended>;

constexpr Extended kEpsilon = std::numeric_limits<Extended>::epsilon();  // 2^-63

// |a - b| in extended precision (EXPECT_NEAR compares doubles).
Extended Distance(Extended a, Extended b) { return std::fabs(a - b); }

struct Fit {
  Reals X, Y, W;
  Reals Coefs = test::UntouchedVector(16);

  void Run(std::int32_t NumTerms) { Run(static_cast<std::int32_t>(X.size()), NumTerms); }
  void Run(std::int32_t NumPoints, std::int32_t NumTerms) {
    if (W.empty())
      OrthogonalPolyFit(X, Y, Coefs, NumPoints, NumTerms);
    else
      OrthogonalPolyFit(X, Y, W, Coefs, NumPoints, NumTerms);
  }
  Reals Head(std::size_t n) const { return Reals(Coefs.begin(), Coefs.begin() + n); }
  bool TailUntouched(std::size_t n) const { return test::UntouchedFrom(Coefs, n); }
};

TEST(OrthogonalPolyFit, ArgumentChecksComeFirstAndWriteNothing) {
  const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
  const Extended inf = std::numeric_limits<Extended>::infinity();
  struct Case {
    const char* name;
    Reals W;
    std::int32_t points, terms;
    const char* message;
  } const cases[] = {
      {"no term", {}, 4, 0, "OrthogonalPolyFit called with less than one term"},
      {"terms checked before points",
       {},
       -1,
       -2,
       "OrthogonalPolyFit called with less than one term"},
      {"fewer points than terms",
       {},
       2,
       3,
       "OrthogonalPolyFit called with fewer points than terms"},
      {"a negative weight",
       {1, 1, -0.5L, 1},
       4,
       2,
       "OrthogonalPolyFit: W[2] is negative, infinite or not a number"},
      {"a NaN weight",
       {nan, 1, 1, 1},
       4,
       2,
       "OrthogonalPolyFit: W[0] is negative, infinite or not a number"},
      {"an infinite weight",
       {1, 1, 1, inf},
       4,
       2,
       "OrthogonalPolyFit: W[3] is negative, infinite or not a number"},
      {"weights beyond NumPoints are not read", {1, 1, 1, -1}, 3, 2, nullptr},
      {"too few weighted points",
       {0, 1, 0, 1},
       4,
       3,
       "OrthogonalPolyFit: fewer points with non-zero weight than terms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fit f{{1, 2, 3, 4}, {1, 4, 9, 16}, c.W};
    if (c.message == nullptr) {
      EXPECT_NO_THROW(f.Run(c.points, c.terms));
      continue;
    }
    EXPECT_ERROR(f.Run(c.points, c.terms), EMathError, c.message);
    EXPECT_TRUE(f.TailUntouched(0));
  }
}

TEST(OrthogonalPolyFit, ShortSpansAreRangeErrorsBeforeAnythingIsRead) {
  const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
  Reals x{nan, 2, 3}, y{1, 2, 3}, w{1, 1}, coefs = test::UntouchedVector(2);
  EXPECT_ERROR(OrthogonalPolyFit(x, y, coefs, 4, 2), ERangeError, "Range check error");
  EXPECT_ERROR(OrthogonalPolyFit(x, Reals{1, 2}, coefs, 3, 2), ERangeError, "Range check error");
  EXPECT_ERROR(OrthogonalPolyFit(x, y, coefs, 3, 3), ERangeError, "Range check error");
  EXPECT_ERROR(OrthogonalPolyFit(x, y, w, coefs, 3, 2), ERangeError, "Range check error");
  EXPECT_TRUE(test::UntouchedFrom(coefs, 0));
}

TEST(OrthogonalPolyFit, FaultsOfTheValuesWriteNothing) {
  const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
  const Extended inf = std::numeric_limits<Extended>::infinity();
  const Extended huge = std::numeric_limits<Extended>::max() / 2;
  struct Case {
    const char* name;
    Reals X, Y;
    std::int32_t terms;
  } const cases[] = {
      {"NaN x, first", {nan, 1, 2, 3}, {1, 2, 3, 4}, 2},
      {"NaN x, later", {0, 1, nan, 3}, {1, 2, 3, 4}, 2},
      {"infinite x", {0, inf, 2, 3}, {1, 2, 3, 4}, 2},
      {"NaN y", {0, 1, 2, 3}, {1, 2, nan, 4}, 2},
      {"infinite y", {0, 1, 2, 3}, {1, -inf, 3, 4}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fit f{c.X, c.Y, {}};
    EXPECT_ERROR(f.Run(c.terms), EInvalidOp, "Invalid floating point operation");
    EXPECT_TRUE(f.TailUntouched(0));
  }
  Fit overflow{{0, 1, 2, 3}, {huge, huge, huge, huge}, {}};
  EXPECT_ERROR(overflow.Run(2), EOverflow, "Floating point overflow");  // the sum of y
  EXPECT_TRUE(overflow.TailUntouched(0));
  // The coefficients are finite (a slope of 10^3000), the statistics are not: 1/Σ(x - x̄)²
  // passes the extended range. Found by fuzz_orthogonal_poly_fit: the coefficients were
  // written before the statistics failed.
  Fit statistics{{1e-3000L, 2e-3000L, 3e-3000L}, {1, 2, 3}, {}};
  TOrthogonalFitStatistics figures;
  EXPECT_ERROR(OrthogonalPolyFit(statistics.X, statistics.Y, {}, statistics.Coefs, figures, 3, 2),
               EOverflow, "Floating point overflow");
  EXPECT_TRUE(statistics.TailUntouched(0));
  EXPECT_TRUE(figures.InverseDiagonal.empty());
}

TEST(OrthogonalPolyFit, FewerDistinctXThanTermsIsRefused) {
  struct Case {
    const char* name;
    Reals X, W;
    std::int32_t terms;
  } const cases[] = {
      {"two distinct values, three terms", {1, 1, 2, 2, 1, 2}, {}, 3},
      {"one value, two terms", {5, 5, 5}, {}, 2},
      {"four distinct values, five terms", {-3, 0.5L, 7, 1e6L, 7, -3}, {}, 5},
      {"the third value has no weight", {1, 2, 3, 1, 2}, {1, 1, 0, 1, 1}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fit f{c.X, Reals(c.X.size(), 1), c.W};
    for (std::size_t i = 0; i < c.X.size(); ++i) f.Y[i] = static_cast<Extended>(i * i) / 3;
    EXPECT_ERROR(f.Run(c.terms), EMathError,
                 "OrthogonalPolyFit: fewer distinct x values than terms");
    EXPECT_TRUE(f.TailUntouched(0));
  }
  Fit one{{5, 5, 5}, {1, 2, 4}, {}};  // one term needs one distinct value: the mean
  one.Run(1);
  EXPECT_LE(Distance(one.Coefs[0], 7.0L / 3), 4 * kEpsilon);
  EXPECT_TRUE(one.TailUntouched(1));
}

// A polynomial through points it passes exactly comes back to rounding. The values are
// fitted to some ulps of the largest term, max |c_j|·|x|^j over the data, and coefficient
// k carries that error divided by |x|^k, grown by the change of basis where the data lie
// off centre: 1e4 such units leave a margin of 70 over the worst case measured (the
// quartic on [1e-6, 5e-6], 140).
TEST(OrthogonalPolyFit, AnExactPolynomialComesBack) {
  struct Case {
    const char* name;
    Reals coefs;
    Extended first, step;
    std::int32_t points;
  } const cases[] = {
      {"a line", {3, -2}, -4, 1, 9},
      {"a cubic", {2, -3, 0, 1}, -3, 0.5L, 21},
      {"a quintic off centre", {-7, 5, -1, 2, 3, 1}, 2, 0.25L, 50},
      {"a quartic on tiny x", {1, 1e6L, -1e12L, 1e18L, 1e24L}, 1e-6L, 1e-7L, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto terms = static_cast<std::int32_t>(c.coefs.size());
    Fit f;
    Extended xMax = 0;
    for (std::int32_t i = 0; i < c.points; ++i) {
      const Extended x = c.first + c.step * i;
      Extended y = 0;
      for (std::int32_t k = terms - 1; k >= 0; --k)
        y = y * x + c.coefs[static_cast<std::size_t>(k)];
      f.X.push_back(x);
      f.Y.push_back(y);
      xMax = std::max(xMax, std::fabs(x));
    }
    f.Run(terms);
    for (std::int32_t k = 0; k < terms; ++k) {
      const auto j = static_cast<std::size_t>(k);
      Extended scale = 0;
      for (std::size_t i = 0; i < c.coefs.size(); ++i)
        scale = std::max(scale, std::fabs(c.coefs[i]) * std::pow(xMax, static_cast<Extended>(i)));
      EXPECT_LE(Distance(f.Coefs[j], c.coefs[j]),
                1e4L * kEpsilon * scale / std::pow(xMax, static_cast<Extended>(k)))
          << "x^" << k;
    }
    EXPECT_TRUE(f.TailUntouched(c.coefs.size()));
  }
}

TEST(OrthogonalPolyFit, AZeroWeightDropsItsPointToTheLastBit) {
  const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
  Fit all{{0, 1, 2, 3, 4, 5, 6}, {1.5L, 0.25L, nan, 3, -4, 2.75L, 7}, {1, 2, 0, 0.5L, 1, 3, 1}};
  Fit dropped{{0, 1, 3, 4, 5, 6}, {1.5L, 0.25L, 3, -4, 2.75L, 7}, {1, 2, 0.5L, 1, 3, 1}};
  all.X[2] = std::numeric_limits<Extended>::infinity();  // never read as a number
  all.Run(4);
  dropped.Run(4);
  EXPECT_EQ(all.Head(4), dropped.Head(4));
  EXPECT_TRUE(all.TailUntouched(4));
}

// A weight w counts its point's squared residual w² times, so weights 2 and 3 stand for
// a point repeated 4 and 9 times. The two fits take different roundings, so they agree
// to a tolerance: the data are well conditioned (x in [-1, 1.5]), and the differences
// measured are at most 8 ulps.
TEST(OrthogonalPolyFit, IntegerWeightsRepeatPoints) {
  const Reals x{-1, -0.5L, 0, 0.25L, 1, 1.5L}, y{2, -1, 0.5L, 3, 1, -2}, w{1, 2, 1, 3, 1, 1};
  Fit weighted{x, y, w}, repeated;
  for (std::size_t i = 0; i < x.size(); ++i)
    for (int r = 0; r < static_cast<int>(w[i] * w[i]); ++r) {
      repeated.X.push_back(x[i]);
      repeated.Y.push_back(y[i]);
    }
  weighted.Run(4);
  repeated.Run(4);
  for (std::size_t k = 0; k < 4; ++k)
    EXPECT_LE(Distance(weighted.Coefs[k], repeated.Coefs[k]), 64 * kEpsilon) << k;

  TOrthogonalFitStatistics a, b;
  Reals ca(4), cb(4);
  OrthogonalPolyFit(x, y, w, ca, a, 6, 4);
  OrthogonalPolyFit(repeated.X, repeated.Y, {}, cb, b, static_cast<std::int32_t>(repeated.X.size()),
                    4);
  EXPECT_EQ(a.WeightedPoints, 6);
  EXPECT_EQ(b.WeightedPoints, 17);
  EXPECT_LE(Distance(a.ResidualSumOfSquares, b.ResidualSumOfSquares),
            64 * kEpsilon * b.ResidualSumOfSquares);
  ASSERT_EQ(a.InverseDiagonal.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k)
    EXPECT_LE(Distance(a.InverseDiagonal[k], b.InverseDiagonal[k]),
              64 * kEpsilon * b.InverseDiagonal[k])
        << k;
}

// ---- The nested fits and the curve ------------------------------------------------------

// Points of a noisy quartic, with x off centre and the weights of every kind: ones, a zero,
// and large and small ones.
struct NestedData {
  Reals X, Y, W;
};

NestedData Noisy(bool Weighted) {
  NestedData d;
  for (int i = 0; i < 23; ++i) {
    const Extended x = 1990 + 0.5L * i;
    const Extended u = (x - 1995) / 5;
    const Extended noise = static_cast<Extended>((i * 7919) % 23 - 11) / 40;
    d.X.push_back(x);
    d.Y.push_back(3 - u + 2 * u * u - u * u * u * u / 2 + noise);
    d.W.push_back(!Weighted ? 1 : i == 5 ? 0 : 0.25L + static_cast<Extended>(i % 5));
  }
  if (!Weighted) d.W.clear();
  return d;
}

// Every fit of m terms that the fit of NumTerms passes on its way: its RSS is the one the fit
// of m terms reports, to the bit, and the larger fit's own outputs are those of the call
// without the nested fits, to the bit.
TEST(OrthogonalPolyFit, NestedFitsAreTheSmallerFitsToTheLastBit) {
  for (const bool weighted : {false, true}) {
    SCOPED_TRACE(weighted ? "weighted" : "unweighted");
    const NestedData d = Noisy(weighted);
    const auto n = static_cast<std::int32_t>(d.X.size());
    constexpr std::int32_t kTerms = 7;
    Reals plain(kTerms), withNested(kTerms);
    TOrthogonalFitStatistics a, b;
    TNestedFits nested;
    OrthogonalPolyFit(d.X, d.Y, d.W, plain, a, n, kTerms);
    OrthogonalPolyFit(d.X, d.Y, d.W, withNested, b, nested, n, kTerms);
    EXPECT_EQ(plain, withNested);
    EXPECT_EQ(a.ResidualSumOfSquares, b.ResidualSumOfSquares);
    EXPECT_EQ(a.TermSumsOfSquares, b.TermSumsOfSquares);
    EXPECT_EQ(a.InverseDiagonal, b.InverseDiagonal);
    EXPECT_EQ(a.CoefficientErrorBounds, b.CoefficientErrorBounds);
    EXPECT_EQ(a.Curve.D, b.Curve.D);
    ASSERT_EQ(nested.ResidualSumsOfSquares.size(), static_cast<std::size_t>(kTerms));
    for (std::int32_t m = 1; m <= kTerms; ++m) {
      Reals coefs(static_cast<std::size_t>(m));
      TOrthogonalFitStatistics own;
      OrthogonalPolyFit(d.X, d.Y, d.W, coefs, own, n, m);
      EXPECT_EQ(nested.ResidualSumsOfSquares[static_cast<std::size_t>(m - 1)],
                own.ResidualSumOfSquares)
          << m << " terms";
      EXPECT_EQ(nested.SaturatedPoints[static_cast<std::size_t>(m - 1)], 0);
    }
  }
}

// PRESS against its definition: each point left out in turn (a weight of 0), the fit of the
// rest predicting it. The refits round differently; on these data the two agree to 1e-15.
TEST(OrthogonalPolyFit, PressIsTheLeaveOneOutPredictionError) {
  for (const bool weighted : {false, true}) {
    SCOPED_TRACE(weighted ? "weighted" : "unweighted");
    const NestedData d = Noisy(weighted);
    const auto n = static_cast<std::int32_t>(d.X.size());
    constexpr std::int32_t kTerms = 6;
    Reals coefs(kTerms);
    TOrthogonalFitStatistics statistics;
    TNestedFits nested;
    OrthogonalPolyFit(d.X, d.Y, d.W, coefs, statistics, nested, n, kTerms);
    for (std::int32_t m = 1; m <= kTerms; ++m) {
      Extended press = 0;
      for (std::int32_t i = 0; i < n; ++i) {
        const Extended w = weighted ? d.W[static_cast<std::size_t>(i)] : 1;
        if (w == 0) continue;
        Reals without = weighted ? d.W : Reals(d.X.size(), 1);
        without[static_cast<std::size_t>(i)] = 0;
        Reals c(static_cast<std::size_t>(m));
        TOrthogonalFitStatistics s;
        OrthogonalPolyFit(d.X, d.Y, without, c, s, n, m);
        Reals value(1);
        EvaluateOrthogonalCurve(s.Curve, Reals{d.X[static_cast<std::size_t>(i)]}, value, {});
        const Extended e = w * (d.Y[static_cast<std::size_t>(i)] - value[0]);
        press += e * e;
      }
      const Extended got = nested.PredictionSumsOfSquares[static_cast<std::size_t>(m - 1)];
      EXPECT_LE(Distance(got, press), 1e-15L * press) << m << " terms";
    }
  }
}

// Where the distinct x values are as many as the terms, a point alone at its x has leverage
// 1: leaving it out leaves the fit undetermined, and PRESS counts it instead of dividing
// by rounding. Repeated x values keep their leverage below 1.
TEST(OrthogonalPolyFit, APointTheFitPassesThroughIsCountedNotDividedBy) {
  const Reals x{0, 0, 1, 2, 2, 3}, y{1, 1.5L, 2, 0, 0.5L, 4};
  Reals coefs(4);
  TOrthogonalFitStatistics statistics;
  TNestedFits nested;
  OrthogonalPolyFit(x, y, {}, coefs, statistics, nested, 6, 4);
  EXPECT_EQ(nested.SaturatedPoints, (std::vector<std::int32_t>{0, 0, 0, 2}));  // x = 1 and 3
  EXPECT_GT(nested.PredictionSumsOfSquares[2], 0);
}

// The curve gives the fitted polynomial's values where its power-basis coefficients do,
// and variance factors that are the leverages at the points: w_i²·factor(x_i) sums to the
// number of terms (the trace of the hat matrix).
TEST(OrthogonalPolyFit, TheCurveGivesValuesAndLeverages) {
  for (const bool weighted : {false, true}) {
    SCOPED_TRACE(weighted ? "weighted" : "unweighted");
    NestedData d = Noisy(weighted);
    for (Extended& x : d.X) x -= 1995;  // powers of x that keep their digits
    const auto n = static_cast<std::int32_t>(d.X.size());
    constexpr std::int32_t kTerms = 5;
    Reals coefs(kTerms);
    TOrthogonalFitStatistics statistics;
    OrthogonalPolyFit(d.X, d.Y, d.W, coefs, statistics, n, kTerms);
    const Reals at{-6, -5, -0.3L, 0, 2.5L, 6, 7.25L};
    Reals values(at.size()), factors(at.size());
    EvaluateOrthogonalCurve(statistics.Curve, at, values, factors);
    for (std::size_t i = 0; i < at.size(); ++i) {
      Extended power = 1, expected = 0;
      for (const Extended c : coefs) expected += c * power, power *= at[i];
      EXPECT_LE(Distance(values[i], expected), 1e3L * kEpsilon * std::fabs(expected)) << at[i];
      EXPECT_GT(factors[i], 0);
    }
    Reals fitted(d.X.size()), leverages(d.X.size());
    EvaluateOrthogonalCurve(statistics.Curve, d.X, fitted, leverages);
    Extended trace = 0;
    for (std::size_t i = 0; i < d.X.size(); ++i) {
      const Extended w = weighted ? d.W[i] : 1;
      trace += w * w * leverages[i];
    }
    EXPECT_LE(Distance(trace, kTerms), 1e3L * kEpsilon);
  }
}

TEST(OrthogonalPolyFit, TheCurveRefusesWhatItCannotEvaluate) {
  Reals coefs(3);
  TOrthogonalFitStatistics s;
  OrthogonalPolyFit(Reals{0, 1, 2, 3}, Reals{1, 0, 2, 5}, {}, coefs, s, 4, 3);
  Reals one(1), two(2);
  EXPECT_ERROR(EvaluateOrthogonalCurve(TOrthogonalCurve{}, Reals{1}, one, {}), EMathError,
               "EvaluateOrthogonalCurve: the curve has no terms");
  TOrthogonalCurve uneven = s.Curve;
  uneven.Gamma.pop_back();
  EXPECT_ERROR(EvaluateOrthogonalCurve(uneven, Reals{1}, one, {}), EMathError,
               "EvaluateOrthogonalCurve: the curve's vectors differ in length");
  EXPECT_ERROR(EvaluateOrthogonalCurve(s.Curve, Reals{1, 2}, one, {}), ERangeError,
               "Range check error");
  EXPECT_ERROR(EvaluateOrthogonalCurve(s.Curve, Reals{1, 2}, two, one), ERangeError,
               "Range check error");
  EXPECT_ERROR(EvaluateOrthogonalCurve(s.Curve, Reals{1, 1e3000L}, two, two), EOverflow,
               "Floating point overflow");
  EXPECT_ERROR(
      EvaluateOrthogonalCurve(s.Curve, Reals{std::numeric_limits<Extended>::quiet_NaN()}, one, {}),
      EInvalidOp, "Invalid floating point operation");
}

// ---- NIST's polynomial problems against their certified values -------------------------

struct TCertified {
  const char* file;
  std::int32_t terms;
  std::vector<const char*> coefs, deviations;
  const char* residualSumOfSquares;
  // Relative tolerances. NIST prints 15 significant digits, and Filip's certified values
  // agree with the exact solution of its decimals to 14.3 (bench/accuracy.cpp). Wampler's
  // coefficients are exact, but B0 = 1 is the fitted polynomial's value at x = 0 among
  // values up to 3.4e6 (Wampler5: 2.6e7), which the fit carries with an absolute error of
  // some ulps of those: 1e-11 keeps a margin of 14 over the worst measured (Wampler5,
  // 7e-13; Filip's coefficients 4.5e-15, its deviations 1.8e-15).
  Extended coefTolerance, deviationTolerance;
};

TCertified Certified(std::size_t i) {
  const std::vector<const char*> ones(6, "1"), zeros(6, "0");
  const TCertified all[] = {
      {"nist_filip.csv",
       11,
       {"-1467.48961422980", "-2772.17959193342", "-2316.37108160893", "-1127.97394098372",
        "-354.478233703349", "-75.1242017393757", "-10.8753180355343", "-1.06221498588947",
        "-0.670191154593408E-01", "-0.246781078275479E-02", "-0.402962525080404E-04"},
       {"298.084530995537", "559.779865474950", "466.477572127796", "227.204274477751",
        "71.6478660875927", "15.2897178747400", "2.23691159816033", "0.221624321934227",
        "0.142363763154724E-01", "0.535617408889821E-03", "0.896632837373868E-05"},
       "0.795851382172941E-03",
       1e-13L,
       1e-13L},
      {"nist_wampler1.csv", 6, ones, zeros, "0", 1e-11L, 0},
      {"nist_wampler2.csv",
       6,
       {"1", "0.1", "0.01", "0.001", "0.0001", "0.00001"},
       zeros,
       "0",
       1e-11L,
       0},
      {"nist_wampler3.csv",
       6,
       ones,
       {"2152.32624678170", "2363.55173469681", "779.343524331583", "101.475507550350",
        "5.64566512170752", "0.112324854679312"},
       "83554268.0000000",
       1e-11L,
       1e-13L},
      {"nist_wampler4.csv",
       6,
       ones,
       {"215232.624678170", "236355.173469681", "77934.3524331583", "10147.5507550350",
        "564.566512170752", "11.2324854679312"},
       "835542680000.000",
       1e-11L,
       1e-13L},
      {"nist_wampler5.csv",
       6,
       ones,
       {"21523262.4678170", "23635517.3469681", "7793435.24331583", "1014755.07550350",
        "56456.6512170752", "1123.24854679312"},
       "0.835542680000000E+16",
       1e-11L,
       1e-13L},
  };
  return all[i];
}

Extended Relative(Extended value, Extended certified) {
  return certified == 0 ? std::fabs(value) : std::fabs(value / certified - 1);
}

class NistCertified : public testing::TestWithParam<std::size_t> {};

TEST_P(NistCertified, CoefficientsAndStatisticsMatch) {
  const TCertified c = Certified(GetParam());
  const test_data::TCsvReals data = test_data::ReadCsvReals(c.file);
  Reals coefs = test::UntouchedVector(16);
  TOrthogonalFitStatistics s;
  OrthogonalPolyFit(data.X, data.Y, {}, coefs, s, data.NumPoints(), c.terms);
  const Extended rss = std::strtold(c.residualSumOfSquares, nullptr);
  const Extended meanSquare = s.ResidualSumOfSquares / (data.NumPoints() - c.terms);
  for (std::size_t k = 0; k < c.coefs.size(); ++k) {
    EXPECT_LE(Relative(coefs[k], std::strtold(c.coefs[k], nullptr)), c.coefTolerance) << "B" << k;
    const Extended deviation = std::sqrt(meanSquare * s.InverseDiagonal[k]);
    if (rss != 0) {
      EXPECT_LE(Relative(deviation, std::strtold(c.deviations[k], nullptr)), c.deviationTolerance)
          << "sd B" << k;
    }
  }
  // An exact fit leaves residuals of some ulps of y (at most 3.4e6·2^-63, 4e-13), whose
  // squares sum to some 1e-24 (measured: 2e-25).
  if (rss == 0)
    EXPECT_LT(s.ResidualSumOfSquares, 1e-20L);
  else
    EXPECT_LE(Relative(s.ResidualSumOfSquares, rss), 1e-13L);
  EXPECT_EQ(s.WeightedPoints, data.NumPoints());
  EXPECT_TRUE(test::UntouchedFrom(coefs, static_cast<std::size_t>(c.terms)));
}

INSTANTIATE_TEST_SUITE_P(Polynomials, NistCertified, testing::Range<std::size_t>(0, 6),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           std::string name = Certified(info.param).file;
                           name = name.substr(5, name.size() - 9);  // nist_<name>.csv
                           name[0] = static_cast<char>(std::toupper(name[0]));
                           return name;
                         });

}  // namespace
}  // namespace quillon
