#include <quillon/CurveFitIvra.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/expect_error.h"
#include "common/untouched.h"

namespace quillon {
namespace {

using test::kUntouched;
using Reals = std::vector<Extended>;

struct Fit {
  Reals X, Y;
  Reals Coefs = test::UntouchedVector(16);
  Extended CoefDetermination = kUntouched;
  Extended CorrCoef = kUntouched;

  void Run(std::int32_t NumTerms) { Run(static_cast<std::int32_t>(X.size()), NumTerms); }
  void Run(std::int32_t NumPoints, std::int32_t NumTerms) {
    PolynomialCurveFit(X, Y, Coefs, CoefDetermination, CorrCoef, NumPoints, NumTerms);
  }
  bool CoefsUntouchedFrom(std::size_t n) const { return test::UntouchedFrom(Coefs, n); }
  bool NothingWritten() const {
    return CoefsUntouchedFrom(0) && CoefDetermination == kUntouched && CorrCoef == kUntouched;
  }
};

TEST(PolynomialCurveFit, ArgumentChecksInOrderWriteNothing) {
  struct Case {
    std::int32_t points, terms;
    const char* message;
  } const cases[] = {
      {1, 1, "PolynomialCurveFit called with fewer than two terms."},
      {1, 2, "PolynomialCurveFit called with fewer than two data points."},
      {4, 5, "PolynomialCurveFit called with terms greater than data points."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Fit f{{1, 2, 3, 4}, {1, 2, 3, 4}};
    EXPECT_ERROR(f.Run(c.points, c.terms), EMathError, c.message);
    EXPECT_TRUE(f.NothingWritten());
  }
  Fit interpolate{{1, 2, 3, 5}, {1, 2, 3, 4}};
  interpolate.Run(4);  // as many terms as points is accepted
  EXPECT_TRUE(interpolate.CoefsUntouchedFrom(4));
}

TEST(PolynomialCurveFit, NoSpreadInXReturnsWithoutWriting) {
  for (std::int32_t terms = 2; terms <= 4; ++terms) {
    SCOPED_TRACE(terms);
    Fit f{{2, 2, 2, 2}, {1, 2, 3, 4}};
    f.Run(terms);
    EXPECT_TRUE(f.NothingWritten());
  }
}

TEST(PolynomialCurveFit, NoSpreadInYGivesUnitDeterminationAndLeavesCorrCoef) {
  Fit f{{1, 2, 3, 4}, {2, 2, 2, 2}};
  f.Run(3);
  EXPECT_EQ(Reals(f.Coefs.begin(), f.Coefs.begin() + 3), (Reals{2, 0, 0}));
  EXPECT_EQ(f.CoefDetermination, 1);
  EXPECT_EQ(f.CorrCoef, kUntouched);
}

TEST(PolynomialCurveFit, RecoversAnExactQuadratic) {
  Fit f;
  for (int x = 0; x <= 5; ++x) {
    f.X.push_back(x);
    f.Y.push_back(1 + 2 * x + 3 * x * x);
  }
  f.Run(3);
  // No pivoting on power sums up to 979: allow a few hundred ulps.
  const Extended tol = 512 * std::numeric_limits<Extended>::epsilon() * 3;
  EXPECT_NEAR(f.Coefs[0], 1, tol);
  EXPECT_NEAR(f.Coefs[1], 2, tol);
  EXPECT_NEAR(f.Coefs[2], 3, tol);
  EXPECT_NEAR(f.CoefDetermination, 1, tol);
  EXPECT_NEAR(f.CorrCoef, 1, tol);
  EXPECT_TRUE(f.CoefsUntouchedFrom(3));
}

TEST(PolynomialCurveFit, TwoTermsGiveTheSignedProductMomentCorrelation) {
  const Reals X = {1, 2, 3, 4, 5, 6}, Y = {10.2L, 8.1L, 6.4L, 3.9L, 2.2L, -0.3L};
  Fit line{X, Y};
  line.Run(2);
  EXPECT_LT(line.CorrCoef, 0);
  EXPECT_NEAR(line.CorrCoef * line.CorrCoef, line.CoefDetermination,
              16 * std::numeric_limits<Extended>::epsilon());
  Fit quadratic{X, Y};
  quadratic.Run(3);
  EXPECT_GE(quadratic.CorrCoef, 0);
}

TEST(PolynomialCurveFit, ShortVectorsRaiseRangeError) {
  {
    SCOPED_TRACE("Coefs with High 1 and three terms");
    Fit f{{0, 1, 2, 3, 4, 5}, {1, 6, 17, 34, 57, 86}};
    f.Coefs.resize(2);
    EXPECT_ERROR(f.Run(3), ERangeError, "Range check error");
    EXPECT_NEAR(f.Coefs[0], 1, 1e-15L);  // the two entries that exist were written
    EXPECT_NEAR(f.Coefs[1], 2, 1e-15L);
    EXPECT_EQ(f.CoefDetermination, kUntouched);
    EXPECT_EQ(f.CorrCoef, kUntouched);
  }
  {
    SCOPED_TRACE("X and Y with High 100, NumPoints 102");
    Fit f{Reals(101, 1), Reals(101, 1)};
    EXPECT_ERROR(f.Run(102, 2), ERangeError, "Range check error");
    EXPECT_TRUE(f.NothingWritten());
  }
}

// The count of pairs (n - 1)·n passes 2^31 from 46,342 points on; it must not limit the
// fit. Points on y = 5 - 3x + x²/4 at x = 0..100: the power sums are exact integers.
TEST(PolynomialCurveFit, FitsPointCountsBeyondThe32BitPairCount) {
  for (const std::int32_t n : {46342, 300'000}) {
    SCOPED_TRACE(n);
    Fit f;
    for (std::int32_t i = 0; i < n; ++i) {
      const Extended x = i % 101;
      f.X.push_back(x);
      f.Y.push_back(5 - 3 * x + x * x / 4);
    }
    f.Run(n, 3);
    EXPECT_NEAR(f.Coefs[0], 5, 1e-12L);
    EXPECT_NEAR(f.Coefs[1], -3, 1e-12L);
    EXPECT_NEAR(f.Coefs[2], 0.25L, 1e-14L);
    EXPECT_NEAR(f.CoefDetermination, 1, 1e-15L);
  }
}

TEST(PolynomialCurveFit, ZeroPivotAndOtherFaults) {
  // Two distinct X values for three terms: the middle row eliminates to zero, and the
  // first division by its zero pivot has a zero dividend too.
  Fit twoValues{{0, 0, 2, 2}, {1, 2, 3, 4}};
  EXPECT_ERROR(twoValues.Run(3), EInvalidOp, "Invalid floating point operation");
  EXPECT_TRUE(twoValues.NothingWritten());

  Fit big{{1, 1e2000L, 3}, {1, 2, 3}};  // x^4 leaves the extended range
  EXPECT_ERROR(big.Run(3), EOverflow, "Floating point overflow");

  Fit inf{{1, std::numeric_limits<Extended>::infinity(), 3}, {1, 2, 3}};
  EXPECT_ERROR(inf.Run(2), EInvalidOp, "Invalid floating point operation");

  Fit huge{{1, 2}, {1, 2}};
  constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
  EXPECT_ERROR(huge.Run(kMaxInt, kMaxInt), EIntOverflow, "Integer overflow");  // N + 1
  EXPECT_ERROR(huge.Run(2'000'000'000, 1'000'000'000), EOutOfMemory, "Out of memory");
}

}  // namespace
}  // namespace quillon
