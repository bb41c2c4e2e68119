// The fit statistics against NIST's certified values for Pontius (read from its data
// file), against GSL's covariance for set 1, and where each figure is undefined.
#include "engine/data_file.h"
#include "engine/data_sets.h"
#include "engine/fit_data.h"
#include "engine/fit_report.h"
#include "engine/fit_method.h"
#include "engine/statistics.h"
#include "engine/trust.h"

#include <gsl/gsl_multifit.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace quillon {
namespace {

// NIST prints 15 significant digits; 12 must agree. Pontius's normal matrix has a
// 1-norm condition number of 2·10^26, but only because its columns differ in scale by
// 10^13; both fits keep 14.6 digits or more of every certified figure. 12 leaves room for
// the last digits NIST rounded and still catches any formula that is off.
constexpr Extended kCertifiedDigits = 12;

::testing::AssertionResult AgreesTo(const std::optional<Extended>& Value, Extended Expected,
                                    Extended Digits) {
  if (!Value)
    return ::testing::AssertionFailure() << "undefined, expected " << static_cast<double>(Expected);
  const Extended relative = std::fabs(*Value - Expected) / std::fabs(Expected);
  if (relative <= std::pow(10.0L, -Digits)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << static_cast<double>(*Value) << " against " << static_cast<double>(Expected)
         << ": relative error " << static_cast<double>(relative);
}

::testing::AssertionResult AgreesTo(const std::optional<Extended>& Value, const char* Certified,
                                    Extended Digits) {
  return AgreesTo(Value, std::strtold(Certified, nullptr), Digits);
}

// t values, their p-values and F's p-value against R's summary(lm(...)) for the data files
// of tests/data/r (reference.csv, made by reference.R there), with both fits and from the
// exact solution. R works in double; 10 digits leave room for its last ones.
TEST(Statistics, TAndPValuesAgreeWithR) {
  constexpr Extended kRDigits = 10;
  std::FILE* f = std::fopen(QUILLON_TEST_DATA "/r/reference.csv", "r");
  ASSERT_NE(f, nullptr);
  char line[256];
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);  // the header
  int checked = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    char file[64], figure[8];
    int terms = 0, term = 0;
    char value[40];
    ASSERT_EQ(std::sscanf(line, "%63[^,],%d,%7[^,],%d,%39s", file, &terms, figure, &term, value), 5)
        << line;
    const TUserData data = ReadDataFile(std::string(QUILLON_TEST_DATA "/r/") + file);
    for (const std::int32_t test : {1, 2}) {
      SCOPED_TRACE(std::string(file) + ", " + std::to_string(terms) + " terms, test " +
                   std::to_string(test) + ": " + figure + " " + std::to_string(term));
      const TFitReport report = MakeFitReport(FitDataOf(data), test, terms, {.Exact = true});
      ASSERT_TRUE(report.Statistics);
      ASSERT_TRUE(report.Exact && report.Exact->Exact);
      const TFitStatistics exact = NearestStatistics(*report.Exact->Exact);
      for (const TFitStatistics* s : {&*report.Statistics, &exact}) {
        const std::string kind = figure;
        const std::optional<Extended> ours =
            kind == "t"   ? s->CoefficientTValues.at(static_cast<std::size_t>(term))
            : kind == "p" ? s->CoefficientPValues.at(static_cast<std::size_t>(term))
                          : s->FPValue;
        EXPECT_TRUE(AgreesTo(ours, value, kRDigits));
      }
    }
    ++checked;
  }
  std::fclose(f);
  EXPECT_EQ(checked, 37);
}

// ---- The least-squares statistics against the exact values ----------------------------

// Digits of a figure against its exact value (CorrectDigits), or of a p value against the
// one of the exact t or F (Boost.Math in extended precision); nothing where either is
// undefined, which must then be both.
std::optional<Extended> DigitsAgainst(const std::optional<Extended>& Value,
                                      const std::optional<TExactReal>& Exact) {
  EXPECT_EQ(Value.has_value(), Exact.has_value());
  if (!Value || !Exact) return std::nullopt;
  return CorrectDigits(*Value, *Exact);
}

std::optional<Extended> DigitsAgainst(const std::optional<Extended>& Value,
                                      const std::optional<Extended>& Expected) {
  EXPECT_EQ(Value.has_value(), Expected.has_value());
  if (!Value || !Expected) return std::nullopt;
  if (*Value == *Expected) return kExtendedDigits;
  return -std::log10(std::fabs((*Value - *Expected) / *Expected));
}

// Calendar-time series, monthly and yearly, where the powers of x cancel to the last digit
// (R's lm drops terms and keeps no digit on several of these): every statistic of the
// least-squares problem keeps 10 digits or more (p values 9) against the exact values, as
// quillon-report --stats gives them, weighted too; and no figure's expected digits say
// more than 1 digit too many.
TEST(LeastSquaresStatistics, CalendarTimeSeriesKeepTenDigitsOfEveryFigure) {
  struct TCase {
    const char* file;
    std::int32_t terms;
    bool weighted;
  } const cases[] = {
      {"AirPassengers", 3, false}, {"AirPassengers", 4, false}, {"AirPassengers", 10, false},
      {"co2", 6, false},           {"nottem", 12, false},       {"UKDriverDeaths", 8, false},
      {"Nile", 5, false},          {"LakeHuron", 8, false},     {"sunspot.year", 15, false},
      {"uspop", 10, false},        {"AirPassengers", 6, true},  {"LakeHuron", 5, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ", " + std::to_string(c.terms) + " terms" +
                 (c.weighted ? ", weighted" : ""));
    const TUserData data = ReadDataFile(std::string(QUILLON_TEST_DATA "/r/") + c.file + ".csv");
    const std::int32_t n = data.NumPoints();
    // Weights 1 to 3 in turn: a weighted fit of the same series.
    std::vector<Extended> w;
    if (c.weighted)
      for (std::int32_t i = 0; i < n; ++i) w.push_back(static_cast<Extended>(1 + i % 3));
    const auto ours = LeastSquaresStatistics(data.X, data.Y, w, n, c.terms);
    ASSERT_TRUE(ours);
    const TExactFit exact = c.weighted ? ExactPolyFit(data.X, data.Y, w, n, c.terms)
                                       : ExactPolyFit(data.X, data.Y, n, c.terms);
    const TFitStatistics& s = ours->Figures;
    const TFitStatistics& d = ours->ExpectedDigits;
    const TFitStatistics e = NearestStatistics(exact);
    const TExactStatistics& x = exact.Statistics;
    EXPECT_EQ(s.Rank, c.terms);
    EXPECT_EQ(s.ResidualDegreesOfFreedom, x.ResidualDegreesOfFreedom);
    const auto check = [&](const char* what, std::optional<Extended> reached,
                           const std::optional<Extended>& expected, Extended least) {
      SCOPED_TRACE(what);
      if (!reached) return;
      EXPECT_GE(*reached, least);
      ASSERT_TRUE(expected);
      EXPECT_LE(*expected, *reached + 1);
    };
    for (std::size_t j = 0; j < static_cast<std::size_t>(c.terms); ++j) {
      SCOPED_TRACE("term " + std::to_string(j));
      check("estimate", DigitsAgainst(s.Coefficients[j], exact.Coefs[j]), d.Coefficients[j], 10);
      check("sd",
            DigitsAgainst(s.CoefficientStandardDeviations[j], x.CoefficientStandardDeviations[j]),
            d.CoefficientStandardDeviations[j], 10);
      check("t", DigitsAgainst(s.CoefficientTValues[j], e.CoefficientTValues[j]),
            d.CoefficientTValues[j], 10);
      check("p", DigitsAgainst(s.CoefficientPValues[j], e.CoefficientPValues[j]),
            d.CoefficientPValues[j], 9);
    }
    check("RSS", DigitsAgainst(s.ResidualSumOfSquares, x.ResidualSumOfSquares),
          d.ResidualSumOfSquares, 10);
    check("SSreg", DigitsAgainst(s.RegressionSumOfSquares, x.RegressionSumOfSquares),
          d.RegressionSumOfSquares, 10);
    check("s", DigitsAgainst(s.ResidualStandardDeviation, x.ResidualStandardDeviation),
          d.ResidualStandardDeviation, 10);
    check("R²", DigitsAgainst(s.RSquared, x.RSquared), d.RSquared, 10);
    check("adjusted R²", DigitsAgainst(s.AdjustedRSquared, x.AdjustedRSquared), d.AdjustedRSquared,
          10);
    check("F", DigitsAgainst(s.FStatistic, x.FStatistic), d.FStatistic, 10);
    check("p of F", DigitsAgainst(s.FPValue, e.FPValue), d.FPValue, 9);
    EXPECT_TRUE(StatisticsTrustWarning(d).empty()) << StatisticsTrustWarning(d);
  }
}

// Data on a polynomial to the last bit: nothing to warn of, neither of the statistics nor
// of the coefficients, whose exact zeros are judged against the fit's scale.
TEST(LeastSquaresStatistics, ExactDataGiveNoWarning) {
  struct TCase {
    const char* name;
    std::vector<Extended> x, y;
    std::int32_t terms;
  } const cases[] = {
      {"y = 2x", {1, 2, 3, 4}, {2, 4, 6, 8}, 2},
      {"y = 3x² + 1",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       {1, 4, 13, 28, 49, 76, 109, 148, 193, 244},
       3},
      {"set 9, y = 2", {1, 2, 3, 4}, {2, 2, 2, 2}, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto n = static_cast<std::int32_t>(c.x.size());
    const auto ours = LeastSquaresStatistics(c.x, c.y, {}, n, c.terms);
    ASSERT_TRUE(ours);
    EXPECT_EQ(StatisticsTrustWarning(ours->ExpectedDigits), "");
    for (const std::int32_t test : {1, 2}) {
      const TFitReport report = MakeFitReport({c.name, c.x, c.y, n}, test, c.terms);
      ASSERT_TRUE(report.Trust);
      EXPECT_GE(report.Trust->ExpectedDigits, kWarnDigits) << "test " << test;
      EXPECT_EQ(TrustWarning(*report.Trust, "PolyFit", "--compare"), "") << "test " << test;
    }
  }
}

// A line far above its noise on 1000 points: t is some 10^11 and its p value, about
// t^-998, like F's, underflows to 0, the nearest extended real to the true one, which no
// error of t or F can move: every digit kept, nothing to warn of.
TEST(LeastSquaresStatistics, PValuesThatUnderflowKeepEveryDigit) {
  std::vector<Extended> x, y;
  for (int i = 0; i < 1000; ++i) {
    x.push_back(i);
    y.push_back(1 + 2 * static_cast<Extended>(i) + ((i * 37) % 11 - 5) * 1e-8L);
  }
  const auto ours = LeastSquaresStatistics(x, y, {}, 1000, 2);
  ASSERT_TRUE(ours);
  EXPECT_EQ(ours->Figures.CoefficientPValues[1], Extended{0});
  EXPECT_EQ(ours->Figures.FPValue, Extended{0});
  EXPECT_EQ(ours->ExpectedDigits.CoefficientPValues[1], 19);
  EXPECT_EQ(ours->ExpectedDigits.FPValue, 19);
  EXPECT_EQ(StatisticsTrustWarning(ours->ExpectedDigits), "");
}

// Fewer distinct x values than terms: the statistics of the fit of as many terms as there
// are distinct values, the others aliased, as R's lm gives them (y = 1, 2, 2, 4, 3, 5 on
// x = 1, 1, 2, 2, 3, 3: R 4.2.2 reports F = 2.111111 on 2 and 3 degrees of freedom, X^3 NA).
TEST(LeastSquaresStatistics, FewerDistinctXThanTermsGiveTheRanksFigures) {
  const std::vector<Extended> x = {1, 1, 2, 2, 3, 3}, y = {1, 2, 2, 4, 3, 5};
  const auto ours = LeastSquaresStatistics(x, y, {}, 6, 4);
  ASSERT_TRUE(ours);
  const TFitStatistics& s = ours->Figures;
  EXPECT_EQ(ours->DistinctX, 3);
  EXPECT_EQ(s.Rank, 3);
  EXPECT_EQ(s.RegressionDegreesOfFreedom, 2);
  EXPECT_EQ(s.ResidualDegreesOfFreedom, 3);
  EXPECT_FALSE(s.Coefficients[3]);
  EXPECT_FALSE(s.CoefficientStandardDeviations[3]);
  EXPECT_FALSE(ours->Accurate);  // no fit of 4 terms to measure another by
  const auto three = LeastSquaresStatistics(x, y, {}, 6, 3);
  ASSERT_TRUE(three);
  for (std::size_t j = 0; j < 3; ++j)
    EXPECT_EQ(*s.Coefficients[j], *three->Figures.Coefficients[j]) << j;
  EXPECT_EQ(*s.FStatistic, *three->Figures.FStatistic);
  // R's figures: estimates -0.5, 2.25, -0.25, F = 19/9.
  EXPECT_TRUE(AgreesTo(s.Coefficients[0], -0.5L, 17));
  EXPECT_TRUE(AgreesTo(s.Coefficients[1], 2.25L, 17));
  EXPECT_TRUE(AgreesTo(s.Coefficients[2], -0.25L, 17));
  EXPECT_TRUE(AgreesTo(s.FStatistic, 19.0L / 9, 17));
  EXPECT_EQ(RankMessage(ours->DistinctX, 4),
            "x has 3 distinct values; 4 terms cannot be determined");
}

// Where a t or p value has no meaning: no residual degrees of freedom, a zero deviation.
TEST(Statistics, TAndPValuesAreUndefinedWithoutResidualFreedom) {
  const TFitReport four = MakeFitReport(FitDataOf(LoadDataSet(4)), 1, 4);
  ASSERT_TRUE(four.Statistics);
  for (std::size_t j = 0; j < 4; ++j) {
    EXPECT_FALSE(four.Statistics->CoefficientTValues[j]);
    EXPECT_FALSE(four.Statistics->CoefficientPValues[j]);
  }
  EXPECT_FALSE(four.Statistics->FPValue);
  EXPECT_FALSE(TwoSidedTPValue(2.5L, 0));
  EXPECT_FALSE(FPValue(std::nullopt, 2, 3));
  EXPECT_TRUE(AgreesTo(TwoSidedTPValue(0, 5), 1, 18));
}

TEST(Statistics, PontiusMeetsEveryCertifiedValue) {
  const TUserData data = ReadDataFile(QUILLON_TEST_DATA "/nist_pontius.csv");
  ASSERT_EQ(data.NumPoints(), 40);
  for (const std::int32_t test : {1, 2}) {
    SCOPED_TRACE("fit test " + std::to_string(test));
    const TFitReport report = MakeFitReport({data.Name, data.X, data.Y, data.NumPoints()}, test, 3);
    ASSERT_FALSE(report.Failed()) << report.ErrorMessage;
    ASSERT_TRUE(report.Statistics);
    const TFitStatistics& s = *report.Statistics;
    const char* const coefficients[] = {"0.673565789473684E-03", "0.732059160401003E-06",
                                        "-0.316081871345029E-14"};
    const char* const deviations[] = {"0.107938612033077E-03", "0.157817399981659E-09",
                                      "0.486652849992036E-16"};
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_TRUE(AgreesTo(report.Fit.Coefs[k], coefficients[k], kCertifiedDigits)) << "B" << k;
      EXPECT_TRUE(AgreesTo(s.CoefficientStandardDeviations[k], deviations[k], kCertifiedDigits))
          << "sd B" << k;
    }
    EXPECT_TRUE(AgreesTo(s.ResidualStandardDeviation, "0.205177424076185E-03", kCertifiedDigits));
    EXPECT_TRUE(AgreesTo(s.RSquared, "0.999999900178537", kCertifiedDigits));
    EXPECT_EQ(s.RegressionDegreesOfFreedom, 2);
    EXPECT_EQ(s.ResidualDegreesOfFreedom, 37);
    EXPECT_TRUE(AgreesTo(s.RegressionSumOfSquares, "15.6040343244198", kCertifiedDigits));
    EXPECT_TRUE(AgreesTo(s.RegressionMeanSquare, "7.80201716220991", kCertifiedDigits));
    EXPECT_TRUE(AgreesTo(s.ResidualSumOfSquares, "0.155761768796992E-05", kCertifiedDigits));
    EXPECT_TRUE(AgreesTo(s.ResidualMeanSquare, "0.420977753505385E-07", kCertifiedDigits));
    EXPECT_TRUE(AgreesTo(s.FStatistic, "185330865.995752", kCertifiedDigits));
  }
}

// Set 1 with 3 terms against an independent computation: GSL's least squares in double,
// whose covariance is s²(XᵀX)⁻¹. Double precision and a condition number near 10^3 leave
// about 13 digits to compare.
TEST(Statistics, Set1AgreesWithGslCovariance) {
  const TFitDataSet set = LoadDataSet(1);
  const TFitReport report = MakeFitReport(FitDataOf(set), 1, 3);
  ASSERT_TRUE(report.Statistics);
  const std::size_t n = set.NumPoints, p = 3;
  gsl_matrix* X = gsl_matrix_alloc(n, p);
  gsl_vector* y = gsl_vector_alloc(n);
  gsl_vector* c = gsl_vector_alloc(p);
  gsl_matrix* cov = gsl_matrix_alloc(p, p);
  gsl_multifit_linear_workspace* work = gsl_multifit_linear_alloc(n, p);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(set.X[i]);
    for (std::size_t j = 0; j < p; ++j)
      gsl_matrix_set(X, i, j, std::pow(x, static_cast<double>(j)));
    gsl_vector_set(y, i, static_cast<double>(set.Y[i]));
  }
  double chisq = 0;
  gsl_multifit_linear(X, y, c, cov, &chisq, work);
  const TFitStatistics& s = *report.Statistics;
  constexpr Extended kDigits = 12;
  const auto agrees = [&](const std::optional<Extended>& ours, double theirs) {
    return AgreesTo(ours, static_cast<Extended>(theirs), kDigits);
  };
  for (std::size_t j = 0; j < p; ++j) {
    // GSL's cov already holds s²: chisq / (n - p) times the inverse's diagonal.
    EXPECT_TRUE(agrees(s.CoefficientStandardDeviations[j], std::sqrt(gsl_matrix_get(cov, j, j))))
        << j;
  }
  EXPECT_TRUE(agrees(s.ResidualSumOfSquares, chisq));
  EXPECT_TRUE(agrees(s.ResidualStandardDeviation, std::sqrt(chisq / static_cast<double>(n - p))));
  gsl_multifit_linear_free(work);
  gsl_matrix_free(cov);
  gsl_vector_free(c);
  gsl_vector_free(y);
  gsl_matrix_free(X);
}

// A figure that is undefined stays empty: never an infinity or a NaN.
TEST(Statistics, UndefinedFiguresAreEmpty) {
  {
    SCOPED_TRACE("as many points as terms: no residual degrees of freedom");
    const TFitReport r = MakeFitReport(FitDataOf(LoadDataSet(4)), 1, 4);
    ASSERT_TRUE(r.Statistics);
    EXPECT_EQ(r.Statistics->ResidualDegreesOfFreedom, 0);
    EXPECT_FALSE(r.Statistics->ResidualMeanSquare);
    EXPECT_FALSE(r.Statistics->ResidualStandardDeviation);
    EXPECT_FALSE(r.Statistics->FStatistic);
    EXPECT_FALSE(r.Statistics->AdjustedRSquared);
    for (const auto& sd : r.Statistics->CoefficientStandardDeviations) EXPECT_FALSE(sd);
    EXPECT_TRUE(r.Statistics->RSquared);
  }
  {
    SCOPED_TRACE("identical y: no total variation");
    const TFitReport r = MakeFitReport(FitDataOf(LoadDataSet(9)), 2, 2);
    ASSERT_TRUE(r.Statistics);
    EXPECT_FALSE(r.Statistics->RSquared);
    EXPECT_FALSE(r.Statistics->AdjustedRSquared);
    EXPECT_FALSE(r.Statistics->FStatistic);
    EXPECT_EQ(*r.Statistics->ResidualSumOfSquares, 0);
  }
  {
    SCOPED_TRACE("identical x: one distinct value, so one term determined, as R's lm has it");
    const TFitReport r = MakeFitReport(FitDataOf(LoadDataSet(8)), 2, 3);
    ASSERT_TRUE(r.Statistics);
    EXPECT_EQ(r.Statistics->Rank, 1);
    EXPECT_EQ(r.Statistics->RegressionDegreesOfFreedom, 0);
    EXPECT_EQ(r.Statistics->ResidualDegreesOfFreedom, 3);
    ASSERT_TRUE(r.Statistics->CoefficientStandardDeviations[0]);  // the mean's
    for (std::size_t j : {1, 2}) {
      EXPECT_FALSE(r.Statistics->Coefficients[j]);
      EXPECT_FALSE(r.Statistics->CoefficientStandardDeviations[j]);
      EXPECT_FALSE(r.Statistics->CoefficientTValues[j]);
    }
    EXPECT_FALSE(r.Trust->ConditionNumber);
  }
  {
    SCOPED_TRACE("no fit, too few points, a failed fit: no statistics at all");
    EXPECT_FALSE(MakeFitReport(FitDataOf(LoadDataSet(1)), 3, 3).Statistics);
    EXPECT_FALSE(MakeFitReport(FitDataOf(LoadDataSet(8)), 1, 5).Statistics);
    EXPECT_FALSE(MakeFitReport(FitDataOf(LoadDataSet(8)), 1, 2).Statistics);
  }
}

}  // namespace
}  // namespace quillon
