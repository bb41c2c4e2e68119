// The degree table and the intervals: against R's figures for nested lm fits, confint and
// predict (tests/data/r/degrees_reference.csv, made by degrees_reference.R there), against
// the exact values on a calendar-time series where R's own lose their digits, each row
// against the fit of its terms, the degree chosen on data from a known polynomial, and
// where each figure is undefined.
#include "engine/data_file.h"
#include "engine/degree_table.h"
#include "engine/intervals.h"
#include "engine/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/expect_error.h"
#include "testing/exact_figures.h"

namespace quillon {
namespace {

using Reals = std::vector<Extended>;

// Where R's figure keeps 11 digits or more against the exact value, Quillon's agrees with
// it to 10; every figure of Quillon's keeps 10 against the exact value. R works in double:
// on women's heights (58 to 72) its fit of 6 terms keeps about 9 digits of AIC, F and PRESS.
constexpr Extended kRDigits = 10, kRTrusted = 11;

::testing::AssertionResult Agrees(const std::optional<Extended>& Value, Extended Expected,
                                  Extended Digits) {
  if (!Value) return ::testing::AssertionFailure() << "undefined, expected " << Expected;
  if (Expected == 0
          ? *Value == 0
          : std::fabs(*Value - Expected) <= std::pow(10.0L, -Digits) * std::fabs(Expected))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << *Value << " against " << Expected;
}

// Ours against the exact value, and against R's where R's keeps kRTrusted digits of it.
::testing::AssertionResult AgreesWithExactAndR(const std::optional<Extended>& Value,
                                               const std::optional<Extended>& Exact, Extended R) {
  if (!Exact) return ::testing::AssertionFailure() << "no exact value";
  if (auto exact = Agrees(Value, *Exact, kRDigits); !exact) return exact << " (exact)";
  if (!Agrees(R, *Exact, kRTrusted)) return ::testing::AssertionSuccess();
  return Agrees(Value, R, kRDigits) << " (R)";
}

// The fixture: case -> (terms, figure, index) -> value.
using TFigures = std::map<std::tuple<std::int32_t, std::string, std::int32_t>, Extended>;

std::map<std::string, TFigures> ReadR() {
  std::ifstream in(QUILLON_TEST_DATA "/r/degrees_reference.csv");
  std::string line;
  std::getline(in, line);  // the header
  std::map<std::string, TFigures> out;
  while (std::getline(in, line)) {
    std::stringstream fields(line);
    std::string name, terms, figure, index, value;
    std::getline(fields, name, ',');
    std::getline(fields, terms, ',');
    std::getline(fields, figure, ',');
    std::getline(fields, index, ',');
    std::getline(fields, value, ',');
    out[name][{std::stoi(terms), figure, std::stoi(index)}] = std::strtold(value.c_str(), nullptr);
  }
  return out;
}

struct TCase {
  const char* name;
  const char* file;
  bool weighted;
  std::int32_t top, terms;
};
constexpr TCase kRCases[] = {{"women", "women.csv", false, 6, 3},
                             {"cars", "cars.csv", false, 6, 3},
                             {"cars-weighted", "cars.csv", true, 6, 3}};

// The weights of the fixture's weighted case: 1, 1.25, 1.5, 1.75 in turn.
Reals FixtureWeights(std::size_t Points) {
  Reals w;
  for (std::size_t i = 0; i < Points; ++i) w.push_back(1 + static_cast<Extended>(i % 4) / 4);
  return w;
}

TEST(DegreeTable, AgreesWithRsNestedFits) {
  const auto r = ReadR();
  for (const TCase& c : kRCases) {
    SCOPED_TRACE(c.name);
    const TFigures& figures = r.at(c.name);
    const TUserData data = ReadDataFile(std::string(QUILLON_TEST_DATA "/r/") + c.file);
    const Reals w = c.weighted ? FixtureWeights(data.X.size()) : Reals{};
    const TDegreeTable table = DegreeTable(data.X, data.Y, w, data.NumPoints(), c.top);
    const auto exact = reference::ExactDegreeTable(data.X, data.Y, w, c.top);
    ASSERT_EQ(table.Rows.size(), static_cast<std::size_t>(c.top));
    EXPECT_EQ(table.Weighted, c.weighted);
    int trusted = 0;
    for (const TDegreeRow& row : table.Rows) {
      SCOPED_TRACE(std::to_string(row.Terms) + " terms");
      const reference::TExactDegreeRow& e = exact[static_cast<std::size_t>(row.Terms - 1)];
      const auto R = [&](const char* figure) { return figures.at({row.Terms, figure, 0}); };
      EXPECT_EQ(static_cast<Extended>(row.DegreesOfFreedom), R("df"));
      EXPECT_TRUE(AgreesWithExactAndR(row.ResidualSumOfSquares, e.ResidualSumOfSquares, R("rss")));
      EXPECT_TRUE(AgreesWithExactAndR(row.RSquared, e.RSquared, R("r_squared")));
      EXPECT_TRUE(
          AgreesWithExactAndR(row.AdjustedRSquared, e.AdjustedRSquared, R("adj_r_squared")));
      EXPECT_TRUE(AgreesWithExactAndR(row.Sigma, e.Sigma, R("sigma")));
      EXPECT_TRUE(AgreesWithExactAndR(row.Aic, e.Aic, R("aic")));
      EXPECT_TRUE(AgreesWithExactAndR(row.Bic, e.Bic, R("bic")));
      EXPECT_TRUE(AgreesWithExactAndR(row.Press, e.Press, R("press")));
      trusted += Agrees(R("press"), *e.Press, kRTrusted);
      if (row.Terms == 1) {
        EXPECT_FALSE(row.F || row.FPValue);
        continue;
      }
      EXPECT_TRUE(AgreesWithExactAndR(row.F, e.F, R("f")));
      EXPECT_TRUE(AgreesWithExactAndR(row.FPValue, e.FPValue, R("f_p")));
    }
    EXPECT_GE(trusted, 4);  // R is checked against on most rows
  }
}

TEST(Intervals, AgreeWithRsConfintAndPredict) {
  const auto r = ReadR();
  for (const TCase& c : kRCases) {
    SCOPED_TRACE(c.name);
    const TFigures& figures = r.at(c.name);
    const auto R = [&](const char* figure, std::int32_t index) {
      return figures.at({c.terms, figure, index});
    };
    const TUserData data = ReadDataFile(std::string(QUILLON_TEST_DATA "/r/") + c.file);
    const Reals w = c.weighted ? FixtureWeights(data.X.size()) : Reals{};
    const auto fit = LeastSquaresStatistics(data.X, data.Y, w, data.NumPoints(), c.terms);
    ASSERT_TRUE(fit);
    Reals at;
    for (std::int32_t i = 0; figures.count({c.terms, "x", i}); ++i) at.push_back(R("x", i));
    const Extended level = R("level", 0);
    const TIntervals intervals = Intervals(*fit, level, at);
    for (std::int32_t j = 0; j < c.terms; ++j) {
      SCOPED_TRACE("X^" + std::to_string(j));
      const auto k = static_cast<std::size_t>(j);
      EXPECT_TRUE(Agrees(intervals.Coefficients.Lower[k], R("confint_lower", j), kRDigits));
      EXPECT_TRUE(Agrees(intervals.Coefficients.Upper[k], R("confint_upper", j), kRDigits));
    }
    ASSERT_EQ(intervals.Predictions.size(), at.size());
    Reals values(at.size()), lower(at.size()), upper(at.size());
    for (const TBand band : {TBand::Confidence, TBand::Prediction}) {
      ASSERT_TRUE(PredictCurve(*fit, at, band, level, values, lower, upper));
      for (std::int32_t i = 0; i < static_cast<std::int32_t>(at.size()); ++i) {
        SCOPED_TRACE("x = " + std::to_string(static_cast<double>(at[static_cast<std::size_t>(i)])));
        const TPrediction& p = intervals.Predictions[static_cast<std::size_t>(i)];
        const auto k = static_cast<std::size_t>(i);
        EXPECT_TRUE(Agrees(p.Fit, R("fit", i), kRDigits));
        EXPECT_TRUE(Agrees(p.StandardError, R("se_fit", i), kRDigits));
        const bool confidence = band == TBand::Confidence;
        const auto& ourLower = confidence ? p.ConfidenceLower : p.PredictionLower;
        const auto& ourUpper = confidence ? p.ConfidenceUpper : p.PredictionUpper;
        EXPECT_TRUE(Agrees(ourLower, R(confidence ? "conf_lower" : "pred_lower", i), kRDigits));
        EXPECT_TRUE(Agrees(ourUpper, R(confidence ? "conf_upper" : "pred_upper", i), kRDigits));
        // The report's figures and the curve's are one formula, to the last bit.
        EXPECT_EQ(values[k], p.Fit);
        EXPECT_EQ(lower[k], *ourLower);
        EXPECT_EQ(upper[k], *ourUpper);
      }
    }
  }
}

// Each row is the fit of its terms: the figures LeastSquaresStatistics gives for m terms,
// to the last bit, weighted too.
TEST(DegreeTable, EachRowIsTheFitOfItsTermsToTheLastBit) {
  const TUserData data = ReadDataFile(QUILLON_TEST_DATA "/r/LakeHuron.csv");
  for (const bool weighted : {false, true}) {
    SCOPED_TRACE(weighted ? "weighted" : "unweighted");
    const Reals w = weighted ? FixtureWeights(data.X.size()) : Reals{};
    const TDegreeTable table = DegreeTable(data.X, data.Y, w, data.NumPoints(), 9);
    ASSERT_EQ(table.Rows.size(), 9u);
    for (const TDegreeRow& row : table.Rows) {
      SCOPED_TRACE(std::to_string(row.Terms) + " terms");
      const auto s = LeastSquaresStatistics(data.X, data.Y, w, data.NumPoints(), row.Terms);
      ASSERT_TRUE(s);
      EXPECT_EQ(row.ResidualSumOfSquares, *s->Figures.ResidualSumOfSquares);
      EXPECT_EQ(row.RSquared, s->Figures.RSquared);
      EXPECT_EQ(row.AdjustedRSquared, s->Figures.AdjustedRSquared);
      EXPECT_EQ(row.Sigma, s->Figures.ResidualStandardDeviation);
      EXPECT_EQ(row.DegreesOfFreedom, s->Figures.ResidualDegreesOfFreedom);
    }
  }
}

// A yearly series (x from 1875 to 1972) where R's lm drops terms from 4 on: every figure of
// the degree table up to 9 terms, and the intervals of the fit of 7 terms, keep 10 digits
// or more against the exact values, weighted too.
TEST(DegreeTable, CalendarTimeKeepsTenDigitsAgainstTheExactValues) {
  constexpr Extended kDigits = 10;
  const TUserData data = ReadDataFile(QUILLON_TEST_DATA "/r/LakeHuron.csv");
  for (const bool weighted : {false, true}) {
    SCOPED_TRACE(weighted ? "weighted" : "unweighted");
    const Reals w = weighted ? FixtureWeights(data.X.size()) : Reals{};
    const TDegreeTable table = DegreeTable(data.X, data.Y, w, data.NumPoints(), 9);
    const auto exact = reference::ExactDegreeTable(data.X, data.Y, w, 9);
    ASSERT_EQ(table.Rows.size(), exact.size());
    for (std::size_t m = 0; m < exact.size(); ++m) {
      SCOPED_TRACE(std::to_string(m + 1) + " terms");
      const TDegreeRow& row = table.Rows[m];
      const reference::TExactDegreeRow& e = exact[m];
      EXPECT_TRUE(Agrees(row.ResidualSumOfSquares, e.ResidualSumOfSquares, kDigits));
      for (const auto& [ours, theirs] : {std::pair{row.RSquared, e.RSquared},
                                         {row.AdjustedRSquared, e.AdjustedRSquared},
                                         {row.Sigma, e.Sigma},
                                         {row.Aic, e.Aic},
                                         {row.Bic, e.Bic},
                                         {row.F, e.F},
                                         {row.FPValue, e.FPValue},
                                         {row.Press, e.Press}}) {
        ASSERT_EQ(ours.has_value(), theirs.has_value());
        if (theirs) {
          EXPECT_TRUE(Agrees(ours, *theirs, kDigits));
        }
      }
    }
    constexpr std::int32_t kTerms = 7;
    const auto fit = LeastSquaresStatistics(data.X, data.Y, w, data.NumPoints(), kTerms);
    ASSERT_TRUE(fit);
    const Reals at{1875, 1923.5, 1972, 1980};
    const TIntervals ours = Intervals(*fit, 0.95L, at);
    const auto theirs =
        reference::ExactIntervals(data.X, data.Y, w, kTerms, *ours.Coefficients.Quantile, at);
    for (std::size_t j = 0; j < kTerms; ++j) {
      EXPECT_TRUE(Agrees(ours.Coefficients.Lower[j], *theirs.Lower[j], kDigits)) << j;
      EXPECT_TRUE(Agrees(ours.Coefficients.Upper[j], *theirs.Upper[j], kDigits)) << j;
    }
    for (std::size_t i = 0; i < at.size(); ++i) {
      const TPrediction& p = ours.Predictions[i];
      const reference::TExactPrediction& e = theirs.Predictions[i];
      EXPECT_TRUE(Agrees(p.Fit, e.Fit, kDigits)) << i;
      EXPECT_TRUE(Agrees(p.StandardError, *e.StandardError, kDigits)) << i;
      EXPECT_TRUE(Agrees(p.ConfidenceLower, *e.ConfidenceLower, kDigits)) << i;
      EXPECT_TRUE(Agrees(p.ConfidenceUpper, *e.ConfidenceUpper, kDigits)) << i;
      EXPECT_TRUE(Agrees(p.PredictionLower, *e.PredictionLower, kDigits)) << i;
      EXPECT_TRUE(Agrees(p.PredictionUpper, *e.PredictionUpper, kDigits)) << i;
    }
  }
}

// Normal deviates from a fixed generator (Box-Muller on 64-bit LCG draws), the same on
// every machine.
class TNoise {
 public:
  explicit TNoise(std::uint64_t Seed) : state_(Seed) {}
  Extended Next() {
    const Extended u1 = Uniform(), u2 = Uniform();
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * 3.14159265358979323846L * u2);
  }

 private:
  Extended Uniform() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return (static_cast<Extended>(state_ >> 11) + 0.5L) / 9007199254740992.0L;
  }
  std::uint64_t state_;
};

// Data from a known cubic plus noise, off centre like a calendar year, with weights that
// follow the noise's scale: the smallest BIC is the cubic's 4 terms, on every seed.
TEST(DegreeTable, ChoosesTheDegreeOfAKnownPolynomial) {
  for (const std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
    for (const bool weighted : {false, true}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (weighted ? ", weighted" : ""));
      TNoise noise(seed);
      Reals x, y, w;
      for (int i = 0; i < 300; ++i) {
        const Extended t = -2 + 4 * static_cast<Extended>(i) / 299;
        const Extended scale = weighted ? 0.05L + 0.1L * (i % 3) : 0.1L;
        x.push_back(2000 + t);
        y.push_back(1 - 2 * t + 0.5L * t * t + 0.75L * t * t * t + scale * noise.Next());
        w.push_back(1 / scale);
      }
      if (!weighted) w.clear();
      const TDegreeTable table = DegreeTable(x, y, w, 300, 10);
      EXPECT_EQ(table.ChosenTerms, 4);
    }
  }
}

TEST(DegreeTable, SaysWhereAFigureIsUndefined) {
  // Five points, three distinct x values: three rows, the last passing through x = 2 and
  // x = 3 (alone at their x), so its PRESS is undefined while its RSS is not.
  {
    const TDegreeTable t = DegreeTable(Reals{1, 1, 1, 2, 3}, Reals{1, 2, 1.5L, 5, 4}, {}, 5, 6);
    ASSERT_EQ(t.Rows.size(), 3u);
    EXPECT_EQ(t.DistinctX, 3);
    EXPECT_EQ(t.MaxTerms, 6);
    EXPECT_TRUE(t.Rows[1].Press);
    EXPECT_FALSE(t.Rows[2].Press);
    EXPECT_TRUE(t.Rows[2].Sigma);
    EXPECT_FALSE(t.Rows[0].F);
    EXPECT_TRUE(t.Rows[1].F);
  }
  // As many points as terms: no degrees of freedom, so nothing but RSS and R².
  {
    const TDegreeTable t = DegreeTable(Reals{0, 1, 2}, Reals{1, 3, 2}, {}, 3, 3);
    const TDegreeRow& last = t.Rows.back();
    EXPECT_EQ(last.DegreesOfFreedom, 0);
    EXPECT_TRUE(last.RSquared);
    for (const auto* figure : {&last.Sigma, &last.AdjustedRSquared, &last.Aic, &last.Bic, &last.F,
                               &last.FPValue, &last.Press})
      EXPECT_FALSE(figure->has_value());
    EXPECT_EQ(t.ChosenTerms, 1);  // the line's BIC is larger: 3·log(1.5 / 2) < log 3
  }
  // A constant y: SStot = 0 and RSS = 0 from the first row, which explains the data.
  {
    const TDegreeTable t = DegreeTable(Reals{0, 1, 2, 3}, Reals{2, 2, 2, 2}, {}, 4, 3);
    EXPECT_EQ(t.ChosenTerms, 1);
    EXPECT_FALSE(t.Rows[0].RSquared || t.Rows[0].Aic || t.Rows[0].Bic);
    EXPECT_EQ(t.Rows[0].Press, 0);
  }
  // A zero weight leaves its point out of n.
  {
    const TDegreeTable t =
        DegreeTable(Reals{0, 1, 2, 3, 4}, Reals{1, 3, 2, 7, 5}, Reals{1, 1, 0, 2, 1}, 5, 2);
    EXPECT_EQ(t.Points, 4);
    EXPECT_EQ(t.Rows[1].DegreesOfFreedom, 2);
  }
  EXPECT_ERROR(DegreeTable(Reals{0, 1}, Reals{1, 2}, {}, 2, 0), EMathError,
               "the degree table needs at least one term");
  EXPECT_ERROR(DegreeTable(Reals{}, Reals{}, {}, 0, 3), EMathError,
               "OrthogonalPolyFit called with fewer points than terms");
  EXPECT_ERROR(DegreeTable(Reals{0, 1}, Reals{1, 2}, Reals{1, -1}, 2, 2), EMathError,
               "OrthogonalPolyFit: W[1] is negative, infinite or not a number");
}

TEST(Intervals, SayWhereTheyAreUndefined) {
  // Three points, three terms: a curve, but no residual degrees of freedom.
  const auto exact = LeastSquaresStatistics(Reals{0, 1, 2}, Reals{1, 3, 2}, {}, 3, 3);
  ASSERT_TRUE(exact);
  const TIntervals i = Intervals(*exact, 0.95L, Reals{0.5L});
  EXPECT_FALSE(i.Coefficients.Quantile);
  EXPECT_EQ(i.Coefficients.Lower, (std::vector<std::optional<Extended>>(3)));
  EXPECT_EQ(i.Predictions[0].Fit, 2.375L);  // 1 + 3.5x - 1.5x²
  EXPECT_FALSE(i.Predictions[0].StandardError || i.Predictions[0].ConfidenceLower);
  Reals value(1), lower{-7}, upper{-7};
  EXPECT_FALSE(PredictCurve(*exact, Reals{0.5L}, TBand::Prediction, 0.95L, value, lower, upper));
  EXPECT_EQ(value[0], 2.375L);
  EXPECT_EQ(lower[0], -7);  // untouched

  // x with two distinct values and three terms: the line's intervals, none for X^2.
  const auto aliased = LeastSquaresStatistics(Reals{0, 0, 1, 1}, Reals{1, 2, 3, 5}, {}, 4, 3);
  ASSERT_TRUE(aliased);
  const TIntervals a = Intervals(*aliased, 0.9L, {});
  EXPECT_TRUE(a.Coefficients.Lower[1]);
  EXPECT_FALSE(a.Coefficients.Lower[2]);

  for (const Extended level : {0.0L, 1.0L, -0.5L, 1.5L, std::nanl("")})
    EXPECT_ERROR(Intervals(*aliased, level, {}), EMathError,
                 "the level must be above 0 and below 1");
  EXPECT_ERROR(PredictCurve(*aliased, Reals{1, 2}, TBand::Confidence, 0.95L, value, lower, upper),
               ERangeError, "Range check error");
}

}  // namespace
}  // namespace quillon
