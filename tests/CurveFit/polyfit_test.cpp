#include <quillon/CurveFit.h>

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
  Extended CorrCoef = kUntouched;

  void Run(std::int32_t NumTerms) { Run(static_cast<std::int32_t>(X.size()), NumTerms); }
  void Run(std::int32_t NumPoints, std::int32_t NumTerms) {
    PolyFit(X, Y, Coefs, CorrCoef, NumPoints, NumTerms);
  }
  Reals Head(std::size_t n) const { return Reals(Coefs.begin(), Coefs.begin() + n); }
  bool TailUntouched(std::size_t n) const { return test::UntouchedFrom(Coefs, n); }
};

TEST(PolyFit, ArgumentChecksComeFirstAndWriteNothing) {
  struct Case {
    std::int32_t points, terms;
    const char* message;
  } const cases[] = {
      {0, 0, "PolyFit called with less than one term"},  // both bad: terms first
      {5, -3, "PolyFit called with less than one term"},
      {1, 3, "PolyFit called with less than two points"},
      {-1, 1, "PolyFit called with less than two points"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Fit f{{1, 2}, {1, 2}};
    EXPECT_ERROR(f.Run(c.points, c.terms), EMathError, c.message);
    EXPECT_TRUE(f.TailUntouched(0));
    EXPECT_EQ(f.CorrCoef, kUntouched);
  }
}

TEST(PolyFit, WorkedExample) {
  Fit f{{-1, -1, 1, 1}, {0, 2, 2, 4}};
  f.Run(2);
  EXPECT_EQ(f.Head(2), (Reals{2, 1}));
  EXPECT_TRUE(f.TailUntouched(2));
  EXPECT_EQ(f.CorrCoef, std::sqrt(0.5L));  // q = 4/8 exactly

  Fit one{{-1, -1, 1, 1}, {0, 2, 2, 4}};
  one.Run(1);
  EXPECT_EQ(one.Head(1), Reals{2});
  EXPECT_EQ(one.CorrCoef, 0);  // q = 1
}

TEST(PolyFit, ConstantYGivesExactCoefficientsAndUnitCorrelation) {
  for (std::int32_t terms = 1; terms <= 4; ++terms) {
    SCOPED_TRACE(terms);
    Fit f{{1, 2, 3, 4}, {2, 2, 2, 2}};
    f.Run(terms);
    Reals expected(terms, 0);
    expected[0] = 2;
    EXPECT_EQ(f.Head(terms), expected);
    EXPECT_EQ(f.CorrCoef, 1);  // S_tot is zero: no division, q = 0
  }
}

TEST(PolyFit, IdenticalXValues) {
  struct Case {
    std::int32_t terms;
    const char* message;
  } const cases[] = {
      {2, "Error in GaussJordan: matrix is singular"},
      {3, "Error in GaussJordan2: matrix is singular"},
      {4, "Error in GaussJordan2: matrix is singular"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.terms);
    Fit f{{2, 2, 2, 2}, {1, 2, 3, 4}};
    EXPECT_ERROR(f.Run(c.terms), EMathError, c.message);
    EXPECT_TRUE(f.TailUntouched(0));
    EXPECT_EQ(f.CorrCoef, kUntouched);
  }
  Fit one{{2, 2, 2, 2}, {1, 2, 3, 4}};
  one.Run(1);
  EXPECT_EQ(one.Head(1), Reals{2.5L});
  EXPECT_EQ(one.CorrCoef, 0);

  Fit more{{0, 1}, {1, 2}};  // more terms than distinct points
  EXPECT_ERROR(more.Run(3), EMathError, "Error in GaussJordan: matrix is singular");
}

TEST(PolyFit, RecoversAnExactQuadratic) {
  Fit f;
  for (int x = 0; x <= 5; ++x) {
    f.X.push_back(x);
    f.Y.push_back(1 + 2 * x + 3 * x * x);
  }
  f.Run(3);
  // Normal equations of order 3 with entries up to 979: a few ulps of 3.
  const Extended tol = 64 * std::numeric_limits<Extended>::epsilon() * 3;
  EXPECT_NEAR(f.Coefs[0], 1, tol);
  EXPECT_NEAR(f.Coefs[1], 2, tol);
  EXPECT_NEAR(f.Coefs[2], 3, tol);
  EXPECT_NEAR(f.CorrCoef, 1, tol);
  EXPECT_TRUE(f.TailUntouched(3));
}

TEST(PolyFit, ShortVectorsRaiseRangeError) {
  Fit shortX{{1, 2, 3}, {1, 2, 3, 4}};
  EXPECT_ERROR(shortX.Run(4, 2), ERangeError, "Range check error");
  Fit shortY{{1, 2, 3, 4}, {1, 2, 3}};
  EXPECT_ERROR(shortY.Run(4, 2), ERangeError, "Range check error");
  for (const Fit& f : {shortX, shortY}) {
    EXPECT_TRUE(f.TailUntouched(0));
    EXPECT_EQ(f.CorrCoef, kUntouched);
  }

  // Coefs with room for one of two coefficients: the first is written, then the error.
  Fit f{{-1, -1, 1, 1}, {0, 2, 2, 4}};
  f.Coefs.resize(1);
  EXPECT_ERROR(f.Run(2), ERangeError, "Range check error");
  EXPECT_EQ(f.Coefs, Reals{2});
  EXPECT_EQ(f.CorrCoef, kUntouched);
}

TEST(PolyFit, FaultsAndImpossibleSizesEndAsErrorKinds) {
  Fit big{{1, 1e3000L}, {1, 2}};
  EXPECT_ERROR(big.Run(3), EOverflow, "Floating point overflow");  // (1e3000)^2

  Fit nan{{1, 2, 3}, {1, std::numeric_limits<Extended>::quiet_NaN(), 3}};
  EXPECT_ERROR(nan.Run(2), EInvalidOp, "Invalid floating point operation");

  Fit huge{{1, 2}, {1, 2}};
  EXPECT_ERROR(huge.Run(2, 1'000'000'000), EOutOfMemory, "Out of memory");
  EXPECT_TRUE(huge.TailUntouched(0));
}

TEST(BuildNormalEquations, SumsTheLowerTriangleAndMirrorsIt) {
  const matrix Design = {{1, -1}, {1, -1}, {1, 1}, {1, 1}};
  const Reals Y = {0, 2, 2, 4};
  matrix Normal(2, Reals(2, kUntouched));
  Reals RHS(3, kUntouched);
  BuildNormalEquations(Design, Y, Normal, RHS, 4, 2);
  EXPECT_EQ(Normal, (matrix{{4, 0}, {0, 4}}));
  EXPECT_EQ(RHS, (Reals{8, 4, kUntouched}));

  // An overflow stops the sums at the faulting product: the entries before it are
  // complete (and mirrored), the faulting entry holds its partial sum, later ones are
  // untouched. Design rows 1, x, x², x³ with x = 1e1000: x^5 leaves the range.
  const Extended x = 1e1000L;
  const matrix big = {{1, 1, 1, 1}, {1, x, x * x, x * x * x}};
  matrix N4(4, Reals(4, kUntouched));
  Reals R4(4, kUntouched);
  EXPECT_ERROR(BuildNormalEquations(big, Y, N4, R4, 2, 4), EOverflow, "Floating point overflow");
  EXPECT_EQ(N4[3][0], 1 + x * x * x);
  EXPECT_EQ(N4[0][3], N4[3][0]);
  EXPECT_EQ(N4[3][1], 1 + x * x * x * x);
  EXPECT_EQ(N4[3][2], 1);  // the first point's product, then the fault
  EXPECT_EQ(N4[3][3], kUntouched);
  EXPECT_EQ(R4[3], kUntouched);

  matrix small(1, Reals(2));
  EXPECT_ERROR(BuildNormalEquations(Design, Y, small, RHS, 4, 2), ERangeError, "Range check error");
}

// An output that shares storage with an input sees every step stored before it: each
// Normal[i][j] := 0 and each partial sum is written before the next product reads the
// design matrix or Y. Expected values worked by hand in exactly that order.
TEST(BuildNormalEquations, OutputsSharingStorageWithInputsFollowEveryStoredStep) {
  struct Case {
    const char* name;
    bool normalIsDesign, rhsIsY;
    matrix normal;
    Reals rhs;
  } const cases[] = {
      // Normal[0][0] := 0 zeroes Design[0][0] before its own product is formed, and every
      // partial sum of row 1 lands in the design matrix that the next product reads.
      {"Normal is Design", true, false, {{1, 3}, {3, 90}}, {2, 93}},
      // RHS[0] := 0 zeroes Y[0] before Y[0]·Design[0][0] is formed.
      {"RHS is Y", false, true, {{2, 3}, {3, 5}}, {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    matrix M = {{1, 1}, {1, 2}};
    Reals Y = {1, 1};
    matrix ownNormal(2, Reals(2, kUntouched));
    Reals ownRHS(2, kUntouched);
    matrix& Normal = c.normalIsDesign ? M : ownNormal;
    Reals& RHS = c.rhsIsY ? Y : ownRHS;
    BuildNormalEquations(M, Y, Normal, RHS, 2, 2);
    EXPECT_EQ(Normal, c.normal);
    EXPECT_EQ(RHS, c.rhs);
  }
}

}  // namespace
}  // namespace quillon
