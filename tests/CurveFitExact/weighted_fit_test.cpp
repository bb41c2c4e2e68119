// ExactPolyFit with weights: each weight multiplies its point's residual, the statistics
// are those of the weighted regression with the weights squared.
#include <quillon/CurveFitExact.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/csv_texts.h"
#include "common/expect_error.h"
#include "CurveFitExact/same_fit.h"

namespace quillon {
namespace {

using Texts = std::vector<std::string>;
using Reals = std::vector<Extended>;

TExactFit FitTexts(const Texts& X, const Texts& Y, const Texts& W, std::int32_t NumTerms) {
  return ExactPolyFit(std::span<const std::string>(X), std::span<const std::string>(Y),
                      std::span<const std::string>(W), static_cast<std::int32_t>(X.size()),
                      NumTerms);
}

TExactFit FitReals(const Reals& X, const Reals& Y, const Reals& W, std::int32_t NumTerms) {
  return ExactPolyFit(std::span<const Extended>(X), std::span<const Extended>(Y),
                      std::span<const Extended>(W), static_cast<std::int32_t>(X.size()), NumTerms);
}

TExactFit FitReals(const Reals& X, const Reals& Y, std::int32_t NumTerms) {
  return ExactPolyFit(std::span<const Extended>(X), std::span<const Extended>(Y),
                      static_cast<std::int32_t>(X.size()), NumTerms);
}

mpq_class Q(long num, long den = 1) {
  mpq_class q(num, den);
  q.canonicalize();
  return q;
}

TEST(WeightedExactPolyFit, WeightsOfOneGiveTheUnweightedFitWhateverTheirSpellingOrSign) {
  const test_data::TCsvTexts filip =
      test_data::ReadCsvTexts(std::string(QUILLON_TEST_DATA) + "/nist_filip.csv");
  const auto n = static_cast<std::int32_t>(filip.X.size());
  const char* const kOnes[] = {"1", "-1", "1.000", "0.1e1", "100e-2"};
  Texts W;
  for (std::int32_t i = 0; i < n; ++i) W.push_back(kOnes[i % 5]);
  const TExactFit plain = ExactPolyFit(std::span<const std::string>(filip.X),
                                       std::span<const std::string>(filip.Y), n, 11);
  ExpectSameFit(FitTexts(filip.X, filip.Y, W, 11), plain);
  for (std::size_t j = 0; j < plain.Coefs.size(); ++j)
    EXPECT_EQ(FitTexts(filip.X, filip.Y, W, 11).Coefs[j].Nearest, plain.Coefs[j].Nearest);
}

TEST(WeightedExactPolyFit, AZeroWeightLeavesItsPointOut) {
  // The left-out points are far from the rest in x and in y, so that they would change
  // every sum and both scales if they were counted.
  const Reals X = {-3, -1.5L, 1e300L, 0, 0.25L, 1, 2, -1e-300L, 3.5L};
  const Reals Y = {2, 0.5L, -7e200L, 1, 1.125L, 3, 2.5L, 1e-200L, 9};
  const Reals W = {1, 1, 0, 1, 1, -1, 1, 0, 1};
  Reals kept_x, kept_y;
  for (std::size_t i = 0; i < X.size(); ++i)
    if (W[i] != 0) {
      kept_x.push_back(X[i]);
      kept_y.push_back(Y[i]);
    }
  for (const std::int32_t terms : {1, 2, 3, 7}) {
    SCOPED_TRACE(terms);
    ExpectSameFit(FitReals(X, Y, W, terms), FitReals(kept_x, kept_y, terms));
  }
}

TEST(WeightedExactPolyFit,
     AnIntegerWeightCountsItsPointItsSquareTimesButOnceForTheDegreesOfFreedom) {
  const Reals X = {0, 1, 2, 3, 4, 5};
  const Reals Y = {1.5L, 0.25L, 2, 4.75L, 3, 8};
  const Reals W = {1, 2, 3, 1, 2, 1};
  Reals repeated_x, repeated_y;
  for (std::size_t i = 0; i < X.size(); ++i)
    for (Extended k = 0; k < W[i] * W[i]; ++k) {
      repeated_x.push_back(X[i]);
      repeated_y.push_back(Y[i]);
    }
  const TExactFit weighted = FitReals(X, Y, W, 3);
  const TExactFit repeated = FitReals(repeated_x, repeated_y, 3);
  for (std::size_t j = 0; j < 3; ++j)
    ExpectSame(weighted.Coefs[j], repeated.Coefs[j], "coefficient");
  ExpectSame(weighted.RSquared, repeated.RSquared, "R²");
  ExpectSame(weighted.Statistics.ResidualSumOfSquares, repeated.Statistics.ResidualSumOfSquares,
             "SSres");
  ExpectSame(weighted.Statistics.RegressionSumOfSquares, repeated.Statistics.RegressionSumOfSquares,
             "SSreg");
  EXPECT_EQ(weighted.Statistics.ResidualDegreesOfFreedom, 6 - 3);
  EXPECT_EQ(repeated.Statistics.ResidualDegreesOfFreedom, 20 - 3);
  EXPECT_EQ(weighted.Statistics.ResidualMeanSquare->Rational,
            weighted.Statistics.ResidualSumOfSquares.Rational / 3);
}

TEST(WeightedExactPolyFit, AWeightedMeanWorkedByHand) {
  // One term through y = (1, 2, 4) with V = w² proportional to (1, 4, 1): c = 13/6. With
  // V = (1, 4, 1): SSres = (49 + 4 + 121)/36 = 29/6 = SStot, so R² = 0; MSres = 29/12 on
  // 3 - 1 degrees of freedom; sd(c)² = MSres / sum V = 29/72. Scaling every weight by
  // 1/10 scales the sums of squares by 1/100 and leaves c, R² and sd(c) as they are.
  struct Case {
    const char* name;
    Texts W;
    mpq_class scale;  // of the sums of squares
  } const cases[] = {
      {"weights 1, 2, 1", {"1", "2", "1"}, Q(1)},
      {"weights -1, 2, -1", {"-1", "2", "-1"}, Q(1)},
      {"weights 0.1, -0.2, 1e-1", {"0.1", "-0.2", "1e-1"}, Q(1, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TExactFit fit = FitTexts({"5", "-2", "0.5"}, {"1", "2", "4"}, c.W, 1);
    const TExactStatistics& st = fit.Statistics;
    EXPECT_EQ(fit.Coefs[0].Rational, Q(13, 6));
    EXPECT_EQ(st.ResidualSumOfSquares.Rational, Q(29, 6) * c.scale);
    EXPECT_EQ(st.RegressionSumOfSquares.Rational, 0);
    EXPECT_EQ(fit.RSquared->Rational, 0);
    EXPECT_EQ(st.AdjustedRSquared->Rational, 0);
    EXPECT_EQ(st.ResidualDegreesOfFreedom, 2);
    EXPECT_EQ(st.ResidualMeanSquare->Rational, Q(29, 12) * c.scale);
    EXPECT_EQ(st.CoefficientStandardDeviations[0]->Rational, Q(29, 72));
    EXPECT_FALSE(st.RegressionMeanSquare.has_value());
    EXPECT_FALSE(st.FStatistic.has_value());
  }
}

TEST(WeightedExactPolyFit, ErrorsNameTheWeightAfterThePointsValues) {
  const char* const kSingular =
      "ExactPolyFit: the normal equations are singular (fewer distinct x values than terms)";
  const Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
  EXPECT_ERROR(FitTexts({"0", "1", "2"}, {"1", "2", "3"}, {"1", "1e", "1"}, 2), EMathError,
               "ExactPolyFit: W[1] is not a decimal number");
  // Point 1's weight is read before point 2's x.
  EXPECT_ERROR(FitTexts({"0", "1", "x"}, {"1", "2", "3"}, {"1", "", "1"}, 2), EMathError,
               "ExactPolyFit: W[1] is not a decimal number");
  EXPECT_ERROR(FitTexts({"0", "1", "2"}, {"1", "2", "3"}, {"1", "1", "1e-20001"}, 2), EMathError,
               "ExactPolyFit: W[2] has an exponent out of range");
  EXPECT_ERROR(FitReals({0, 1, 2}, {1, 2, 3}, {1, kNaN, 1}, 2), EInvalidOp,
               "Invalid floating point operation");
  EXPECT_ERROR(FitReals({0, 1, 2}, {1, 2, 3}, {0, 0, 0}, 1), EMathError, kSingular);
  EXPECT_ERROR(FitReals({0, 1, 2, 1}, {1, 2, 3, 4}, {0, 1, 0, 1}, 2), EMathError, kSingular);
  const Reals X = {0, 1, 2}, Y = X, Short = {1, 1};
  EXPECT_ERROR(ExactPolyFit(std::span<const Extended>(X), std::span<const Extended>(Y),
                            std::span<const Extended>(Short), 3, 2),
               ERangeError, "Range check error");
  // The argument checks come first, as without weights.
  EXPECT_ERROR(FitReals({0, 1}, {1, 2}, {1, 1}, 3), EMathError,
               "ExactPolyFit called with fewer points than terms");
}

}  // namespace
}  // namespace quillon
